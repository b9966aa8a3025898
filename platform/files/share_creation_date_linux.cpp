#include "platform/files/file_errors.h"
#include "platform/files/file_system_name.h"
#include "platform/files/per_mount_cache.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"
#include "platform/time/file_time.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// Samba reads the attribute into a buffer of this size; a longer one it cannot read either.
constexpr size_t longestBlob = 256;

// Whether the file system keeps creation dates of its own, which a server shares from it as they
// are: ntfs-3g, and a mounted SMB share (whose server is someone else's). Only these are asked for
// anything beyond their type.
bool keepsOwnCreationDates(int descriptor) {
    struct statfs fileSystem {};
    if (fstatfs(descriptor, &fileSystem) != 0) {
        return true;
    }
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    if (type == CIFS_SUPER_MAGIC || type == SMB2_SUPER_MAGIC) {
        return true;
    }
    if (type == FUSE_SUPER_MAGIC) {
        quint64 probe = 0;
        return fgetxattr(descriptor, ntfsCreationTime, &probe, sizeof probe) == sizeof probe;
    }
    return false;
}

// A mount's file system stays what it is while the mount lasts: asked once per mount, so that a
// folder of movies on ntfs-3g is not asked for user.DOSATTRIB through its daemon, movie by movie.
bool keepsOwnCreationDates(const RegularFile& file) {
    static PerMountCache<bool> mounts;
    const std::optional<quint64> mountId = file.mountId();
    if (mountId) {
        if (const std::optional<bool> keeps = mounts.find(*mountId)) {
            return *keeps;
        }
    }
    const bool keeps = keepsOwnCreationDates(file.descriptor());
    if (mountId) {
        mounts.remember(*mountId, keeps);
    }
    return keeps;
}

// The attribute as the file system holds it now; nothing when the file has none. A blob too long
// for any server is read as its first bytes, which no decoder takes.
std::optional<QByteArray> readBlob(int descriptor) {
    QByteArray blob(longestBlob, '\0');
    const ssize_t size = fgetxattr(descriptor, dosAttributesName, blob.data(), blob.size());
    if (size < 0) {
        return errno == ERANGE ? std::optional(blob) : std::nullopt;
    }
    blob.truncate(size);
    return blob;
}

bool mountIsReadOnly(int descriptor) {
    struct statvfs fileSystem {};
    return fstatvfs(descriptor, &fileSystem) == 0 && (fileSystem.f_flag & ST_RDONLY) != 0;
}

// The system lets only a user who may write to a file set its user.* attributes.
bool mayWrite(int descriptor) {
    return geteuid() == 0 || faccessat(descriptor, "", W_OK, AT_EMPTY_PATH | AT_EACCESS) == 0 ||
           errno != EACCES;
}

// Writes `bytes` over the attribute the file has (never creating one), then reads the attribute
// back from the file system.
std::optional<FileError> replaceBlob(const RegularFile& file, const QByteArray& bytes) {
    if (fsetxattr(file.descriptor(), dosAttributesName, bytes.constData(),
                  static_cast<size_t>(bytes.size()), XATTR_REPLACE) != 0) {
        return systemFailure(errno);
    }
    if (readBlob(file.descriptor()) != bytes) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace

std::optional<ShareAttribute> readShareAttribute(const RegularFile& file) {
    if (keepsOwnCreationDates(file)) {
        return std::nullopt;
    }
    std::optional<QByteArray> blob = readBlob(file.descriptor());
    if (!blob) {
        return std::nullopt;
    }
    std::optional<DosAttributes> decoded = decodeDosAttributes(*blob);
    return ShareAttribute{*std::move(blob), std::move(decoded)};
}

CreationDateSupport shareCreationDateSupport(const RegularFile& file,
                                             const std::optional<ShareAttribute>& attribute,
                                             CreationDateSupport onDisk) {
    if (!attribute) {
        return onDisk;
    }
    if (!attribute->decoded) {
        return {false, unknownShareAttributeFailure().description};
    }
    const CreationDatePlace place = attribute->shownCreationTime()
                                        ? CreationDatePlace::ShareAttribute
                                        : CreationDatePlace::FileSystem;
    if (mountIsReadOnly(file.descriptor())) {
        return {false,
                QStringLiteral("The disk that holds this file is mounted read-only, so the "
                               "creation date the network share shows cannot be changed."),
                place};
    }
    if (!mayWrite(file.descriptor())) {
        return {false,
                QStringLiteral("You may not write to this file, so the creation date the network "
                               "share shows cannot be changed."),
                place};
    }
    return {true, {}, place};
}

std::optional<FileError> writeShareCreationTime(const RegularFile& file,
                                                const ShareAttribute& attribute,
                                                const CreationTime& time) {
    if (!attribute.decoded) {
        return unknownShareAttributeFailure();
    }
    const std::optional<quint64> ticks = time::fileTimeFromCreationTime(time);
    if (!ticks) {
        return unrepresentableDateFailure();
    }
    if (*ticks == 0) {
        return noDateFileTimeFailure();
    }
    return replaceBlob(file, encodeDosAttributes(attribute.decoded->withCreateTime(*ticks)));
}

std::optional<FileError> restoreShareAttribute(const RegularFile& file, const QByteArray& bytes) {
    if (!decodeDosAttributes(bytes)) {
        return unknownShareAttributeFailure();
    }
    return replaceBlob(file, bytes);
}

} // namespace dalvane::files
