#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_system_name.h"
#include "platform/files/file_time.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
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

std::optional<quint64> readFileTimeAttribute(const QByteArray& path, const char* name) {
    quint64 ticks = 0;
    if (getxattr(path.constData(), name, &ticks, sizeof ticks) != sizeof ticks) {
        return std::nullopt;
    }
    return ticks;
}

FileError unsupportedFileSystem(unsigned long statfsType) {
    const QString name = fileSystemName(statfsType);
    const QString fileSystem =
        name.isEmpty() ? QStringLiteral("The file system that holds this file (type 0x%1)")
                             .arg(statfsType, 0, 16)
                       : QStringLiteral("The %1 file system that holds this file").arg(name);
    return {EOPNOTSUPP, fileSystem + QStringLiteral(" cannot store a creation date that differs "
                                                    "from when the file was made.")};
}

// The attribute that carries the creation time on this file's file system, or why there is none.
struct Target {
    const char* attribute = nullptr;
    std::optional<FileError> failure;
};

Target creationTimeAttribute(const QByteArray& path) {
    struct statfs fileSystem {};
    if (statfs(path.constData(), &fileSystem) != 0) {
        return {nullptr, systemFailure(errno)};
    }
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    if (type == CIFS_SUPER_MAGIC || type == SMB2_SUPER_MAGIC) {
        return {cifsCreationTime, std::nullopt};
    }
    if (type == FUSE_SUPER_MAGIC) {
        // FUSE is a family; ntfs-3g is the member that answers for the NTFS attribute.
        quint64 probe = 0;
        const auto size = getxattr(path.constData(), ntfsCreationTime, &probe, sizeof probe);
        if (size == sizeof probe) {
            return {ntfsCreationTime, std::nullopt};
        }
        if (size < 0 && errno != ENODATA && errno != ENOTSUP && errno != ERANGE) {
            return {nullptr, systemFailure(errno)};
        }
    }
    return {nullptr, unsupportedFileSystem(type)};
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
    if ((info.stx_mask & STATX_BTIME) != 0) {
        const qint64 msecs = static_cast<qint64>(info.stx_btime.tv_sec) * 1000 +
                             static_cast<qint64>(info.stx_btime.tv_nsec / 1'000'000);
        return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
    }
    // ntfs-3g does not pass the birth time through FUSE, only as its own attribute.
    if (const auto ticks = readFileTimeAttribute(native, ntfsCreationTime)) {
        return fromFileTime(*ticks);
    }
    return std::nullopt;
}

std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    const auto ticks = toFileTime(instant);
    if (!ticks) {
        return unrepresentableDateFailure();
    }
    const QByteArray native = QFile::encodeName(path);
    const Target target = creationTimeAttribute(native);
    if (target.failure) {
        return target.failure;
    }
    const quint64 value = *ticks;
    if (setxattr(native.constData(), target.attribute, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    // Read back the way every reader does, birth time first: a share whose server ignores the
    // attribute, or a driver that keeps unknown names as plain attributes, reports success too.
    const auto stored = readCreationDate(path);
    if (!stored || stored->toMSecsSinceEpoch() != instant.toMSecsSinceEpoch()) {
        return notKeptFailure();
    }
    return std::nullopt;
}

std::optional<CreationTime> readCreationTime(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    const QByteArray native = QFile::encodeName(path);
    struct statx info {};
    if (statx(AT_FDCWD, native.constData(), AT_STATX_SYNC_AS_STAT, STATX_BTIME, &info) != 0) {
        return std::nullopt;
    }
    if ((info.stx_mask & STATX_BTIME) != 0) {
        return CreationTime{static_cast<qint64>(info.stx_btime.tv_sec),
                            static_cast<qint32>(info.stx_btime.tv_nsec)};
    }
    if (const auto ticks = readFileTimeAttribute(native, ntfsCreationTime)) {
        return creationTimeFromFileTime(*ticks);
    }
    return std::nullopt;
}

std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    const auto ticks = fileTimeFromCreationTime(time);
    if (!ticks) {
        return unrepresentableDateFailure();
    }
    const QByteArray native = QFile::encodeName(path);
    const Target target = creationTimeAttribute(native);
    if (target.failure) {
        return target.failure;
    }
    const quint64 value = *ticks;
    if (setxattr(native.constData(), target.attribute, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    if (readCreationTime(path) != time) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace dalvane::files
