#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_system_name.h"
#include "platform/files/per_mount_cache.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"
#include "platform/time/file_time.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

namespace dalvane::files {

namespace {

// The CIFS client's; a user.* name is stored as a plain attribute by any other file system, so it
// is written only where statfs() says the file is on an SMB share.
constexpr const char* cifsCreationTime = "user.cifs.creationtime";

std::optional<quint64> readFileTimeAttribute(int descriptor, const char* name) {
    quint64 ticks = 0;
    if (fgetxattr(descriptor, name, &ticks, sizeof ticks) != sizeof ticks) {
        return std::nullopt;
    }
    return ticks;
}

// The attribute that carries the creation time on this file's file system, or why there is none.
struct Target {
    const char* attribute = nullptr;
    std::optional<FileError> failure;
};

Target askFileSystem(int descriptor) {
    struct statfs fileSystem {};
    if (fstatfs(descriptor, &fileSystem) != 0) {
        return {nullptr, systemFailure(errno)};
    }
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    if (type == CIFS_SUPER_MAGIC || type == SMB2_SUPER_MAGIC) {
        return {cifsCreationTime, std::nullopt};
    }
    if (type == FUSE_SUPER_MAGIC) {
        // FUSE is a family; ntfs-3g is the member that answers for the NTFS attribute.
        quint64 probe = 0;
        const auto size = fgetxattr(descriptor, ntfsCreationTime, &probe, sizeof probe);
        if (size == sizeof probe) {
            return {ntfsCreationTime, std::nullopt};
        }
        if (size < 0 && errno != ENODATA && errno != ENOTSUP && errno != ERANGE) {
            return {nullptr, systemFailure(errno)};
        }
    }
    return {nullptr, unsupportedFileSystemFailure(type)};
}

// A mount's file system, and so the attribute that carries its creation times, stays what it is
// while the mount lasts: found once per mount, not asked again for every movie of a batch. A mount
// made read-only since refuses the write itself.
Target creationTimeAttribute(const RegularFile& file) {
    static PerMountCache<const char*> attributes;
    const std::optional<quint64> mountId = file.mountId();
    if (mountId) {
        if (const std::optional<const char*> attribute = attributes.find(*mountId)) {
            return {*attribute, std::nullopt};
        }
    }
    Target target = askFileSystem(file.descriptor());
    if (mountId && target.attribute != nullptr) {
        attributes.remember(*mountId, target.attribute);
    }
    return target;
}

} // namespace

// To the tick: statx's birth time, else ntfs-3g's attribute (ntfs-3g does not pass the birth time
// through FUSE). Asked anew, never the birth time the open saw; a file system that reported none
// as the file was opened reports none later either, and is not asked for it again. On a file
// system that cannot keep a creation date, the one a Samba server shows for the file comes first.
std::optional<CreationTime> readCreationTime(const RegularFile& file) {
    if (std::optional<CreationTime> shown = readShareCreationTime(file)) {
        return shown;
    }
    if (file.birthTimeAtOpen()) {
        struct statx info {};
        if (statx(file.descriptor(), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME,
                  &info) != 0) {
            return std::nullopt;
        }
        if ((info.stx_mask & STATX_BTIME) != 0) {
            return CreationTime{static_cast<qint64>(info.stx_btime.tv_sec),
                                static_cast<qint32>(info.stx_btime.tv_nsec)};
        }
    }
    if (const auto ticks = readFileTimeAttribute(file.descriptor(), ntfsCreationTime)) {
        return time::creationTimeFromFileTime(*ticks);
    }
    return std::nullopt;
}

// The read back matters: a share whose server ignores the attribute, or a driver that keeps
// unknown names as plain attributes, reports success too.
std::optional<FileError> writeCreationTime(const RegularFile& file,
                                           const CreationTime& creationTime) {
    if (const std::optional<ShareAttribute> attribute = readShareAttribute(file)) {
        return writeShareCreationTime(file, *attribute, creationTime);
    }
    const std::optional<quint64> ticks = time::fileTimeFromCreationTime(creationTime);
    if (!ticks) {
        return unrepresentableDateFailure();
    }
    if (*ticks == 0) {
        return noDateFileTimeFailure();
    }
    const Target target = creationTimeAttribute(file);
    if (target.failure) {
        return target.failure;
    }
    const quint64 value = *ticks;
    if (fsetxattr(file.descriptor(), target.attribute, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    if (readCreationTime(file) != creationTime) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace dalvane::files
