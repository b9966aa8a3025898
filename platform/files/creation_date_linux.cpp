#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_system_name.h"
#include "platform/files/regular_file.h"
#include "platform/time/file_time.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>

namespace dalvane::files {

namespace {

// ntfs-3g's view of the NTFS creation time.
constexpr const char* ntfsCreationTime = "system.ntfs_crtime";
// The CIFS client's; a user.* name is stored as a plain attribute by any other file system, so it
// is written only where statfs() says the file is on an SMB share.
constexpr const char* cifsCreationTime = "user.cifs.creationtime";

// No file name can hold a NUL, and the C calls would silently stop at it and reach another file.
bool isUsablePath(const QString& path) {
    return !path.contains(QChar(u'\0'));
}

// statx's birth time, where the file system reports one.
std::optional<CreationTime> birthTimeOf(const struct statx& info) {
    if ((info.stx_mask & STATX_BTIME) == 0) {
        return std::nullopt;
    }
    return CreationTime{static_cast<qint64>(info.stx_btime.tv_sec),
                        static_cast<qint32>(info.stx_btime.tv_nsec)};
}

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

Target creationTimeAttribute(int descriptor) {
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

} // namespace

std::optional<QDateTime> readCreationDate(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    struct statx info {};
    if (statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    if (const std::optional<CreationTime> birthTime = birthTimeOf(info)) {
        return birthTime->toDateTime();
    }
    quint64 ticks = 0;
    if (getxattr(native.constData(), ntfsCreationTime, &ticks, sizeof ticks) != sizeof ticks) {
        return std::nullopt;
    }
    return time::fromFileTime(ticks);
}

// The birth time the open reported, else ntfs-3g's attribute: ntfs-3g does not pass the birth time
// through FUSE.
std::optional<QDateTime> readCreationDate(const RegularFile& file) {
    if (const std::optional<CreationTime>& birthTime = file.birthTimeAtOpen()) {
        return birthTime->toDateTime();
    }
    if (const auto ticks = readFileTimeAttribute(file.descriptor(), ntfsCreationTime)) {
        return time::fromFileTime(*ticks);
    }
    return std::nullopt;
}

namespace {

// To the tick: statx's birth time, else ntfs-3g's attribute.
std::optional<CreationTime> creationTimeOf(int descriptor) {
    struct statx info {};
    if (statx(descriptor, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    if (const std::optional<CreationTime> birthTime = birthTimeOf(info)) {
        return birthTime;
    }
    if (const auto ticks = readFileTimeAttribute(descriptor, ntfsCreationTime)) {
        return time::creationTimeFromFileTime(*ticks);
    }
    return std::nullopt;
}

// Sets the creation time of the file at `path` to `ticks` through one descriptor, refusing a file
// that is no longer `expected`, then asks `kept` whether the file now reports what was meant. The
// read back matters: a share whose server ignores the attribute, or a driver that keeps unknown
// names as plain attributes, reports success too.
std::optional<FileError> writeFileTime(const QString& path, std::optional<quint64> ticks,
                                       const std::optional<FileIdentity>& expected,
                                       const std::function<bool(const RegularFile&)>& kept) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    if (!ticks) {
        return unrepresentableDateFailure();
    }
    auto opened = RegularFile::open(path, expected);
    if (auto* failure = std::get_if<FileError>(&opened)) {
        return *failure;
    }
    const RegularFile& file = std::get<RegularFile>(opened);
    const Target target = creationTimeAttribute(file.descriptor());
    if (target.failure) {
        return target.failure;
    }
    const quint64 value = *ticks;
    if (fsetxattr(file.descriptor(), target.attribute, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    if (!kept(file)) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace

std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant,
                                           const std::optional<FileIdentity>& expected) {
    return writeFileTime(path, time::toFileTime(instant), expected,
                         [&instant](const RegularFile& file) {
                             const auto stored = creationTimeOf(file.descriptor());
                             return stored && stored->toDateTime().toMSecsSinceEpoch() ==
                                                  instant.toMSecsSinceEpoch();
                         });
}

std::optional<CreationTime> readCreationTime(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    auto opened = RegularFile::open(path);
    const auto* file = std::get_if<RegularFile>(&opened);
    return file != nullptr ? creationTimeOf(file->descriptor()) : std::nullopt;
}

std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& creationTime,
                                           const std::optional<FileIdentity>& expected) {
    return writeFileTime(path, time::fileTimeFromCreationTime(creationTime), expected,
                         [&creationTime](const RegularFile& file) {
                             return creationTimeOf(file.descriptor()) == creationTime;
                         });
}

} // namespace dalvane::files
