/*
 * Reads, checks and sets a file's modification time through its open descriptor. The support check
 * stops at the first obstacle, so the reason it gives names just that one. A write ends with the
 * same read that callers use, and succeeds only when that read returns the requested time.
 */
#include "platform/files/modification_time.h"

#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace dalvane::files {

// Asked of the file system itself: what a FUSE mount's attribute cache says is what the kernel last
// sent, not what the daemon kept.
std::optional<CreationTime> readModificationTime(const RegularFile& file) {
    const auto now = file.identityNow(RegularFile::Asked::OfTheFileSystem);
    if (const auto* identity = std::get_if<FileIdentity>(&now)) {
        return CreationTime::fromNanoseconds(identity->modifiedNs);
    }
    return std::nullopt;
}

ModificationTimeSupport modificationTimeSupport(const RegularFile& file) {
    struct statvfs fileSystem {};
    // The mount is asked first: on a read-only one, not even the owner could set the time.
    if (::fstatvfs(file.descriptor(), &fileSystem) != 0) {
        return {false, systemFailure(errno).description};
    }
    if ((fileSystem.f_flag & ST_RDONLY) != 0) {
        return {false, QStringLiteral("The disk that holds this file is mounted read-only.")};
    }
    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0) {
        return {false, systemFailure(errno).description};
    }
    const uid_t user = ::geteuid();
    if (user != 0 && info.st_uid != user) {
        return {false, QStringLiteral("This file belongs to another user, and only a file's owner "
                                      "can change its modification time.")};
    }
    return {true, {}};
}

std::optional<FileError> writeModificationTime(const RegularFile& file, const CreationTime& time) {
    // With UTIME_OMIT the first entry's seconds are ignored.
    const timespec times[2] = {{0, UTIME_OMIT},
                               {static_cast<time_t>(time.seconds), time.nanoseconds}};
    if (::futimens(file.descriptor(), times) != 0) {
        return systemFailure(errno);
    }
    // A failed read gives nothing, which equals no time, so it too counts as not kept. A file
    // system storing whole seconds would turn 5.3 s into 5 s and end here.
    if (readModificationTime(file) != time) {
        return modificationTimeNotKeptFailure();
    }
    return std::nullopt;
}

} // namespace dalvane::files
