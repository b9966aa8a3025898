#include "platform/files/creation_date_support.h"
#include "platform/files/file_errors.h"
#include "platform/files/file_system_name.h"
#include "platform/files/mount_info_linux.h"
#include "platform/files/native_path.h"
#include "platform/files/per_mount_cache.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"

#include <cerrno>
#include <functional>
#include <linux/magic.h>
#include <optional>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// The kernel's own NTFS drivers: the old read-only one and ntfs3, which keeps unknown system.*
// names as plain attributes instead of setting the creation time.
constexpr unsigned long ntfs3Magic = 0x7366746e;
constexpr unsigned long legacyNtfsMagic = 0x5346544e;

CreationDateSupport unsupported(QString reason) {
    return {false, std::move(reason)};
}

// `answersForNtfsCreationTime` asks the file for ntfs-3g's attribute; only a FUSE file is asked.
CreationDateSupport supportOn(const struct statfs& fileSystem,
                              const std::function<bool()>& answersForNtfsCreationTime) {
    const auto type = static_cast<unsigned long>(fileSystem.f_type);
    const bool readOnly = (fileSystem.f_flags & ST_RDONLY) != 0;
    if (type == ntfs3Magic || type == legacyNtfsMagic) {
        return unsupported(QStringLiteral(
            "This NTFS disk is mounted with the kernel's NTFS driver, which cannot set creation "
            "dates: mount it with ntfs-3g."));
    }
    const bool network = type == CIFS_SUPER_MAGIC || type == SMB2_SUPER_MAGIC;
    const bool ntfs3g = type == FUSE_SUPER_MAGIC && answersForNtfsCreationTime();
    if (!network && !ntfs3g) {
        return unsupported(unsupportedFileSystemFailure(type).description);
    }
    if (readOnly) {
        return unsupported(
            network ? QStringLiteral("The network share that holds this file is mounted "
                                     "read-only.")
                    : QStringLiteral("The NTFS disk that holds this file is mounted read-only "
                                     "(Windows leaves its disks so after Fast Startup or "
                                     "hibernation): shut Windows down fully, then mount it "
                                     "again."));
    }
    return {true, {}};
}

// ntfs-3g mounted with its permissions option (which turns on FUSE's default_permissions) lets only
// a file's owner, or root, set its times, whatever the file's mode says; without it, anyone who
// may open the file.
std::optional<QString> ownerOnlyRefusal(const RegularFile& file) {
    const uid_t user = geteuid();
    struct stat info {};
    if (user == 0 || fstat(file.descriptor(), &info) != 0 || info.st_uid == user) {
        return std::nullopt;
    }
    const std::optional<Mount> mount = mountOf(file);
    if (!mount || !mount->superOptions.contains("default_permissions")) {
        return std::nullopt;
    }
    return QStringLiteral("This file belongs to another user, and on this NTFS disk (mounted with "
                          "permissions) only a file's owner can change its creation date.");
}

// Whether the answer for a file system of this type depends on its type alone: every type but those
// that may store a creation date, where the mount options and ntfs-3g's answer count too.
bool decidedByTypeAlone(unsigned long type) {
    return type != FUSE_SUPER_MAGIC && type != CIFS_SUPER_MAGIC && type != SMB2_SUPER_MAGIC;
}

// Why the file systems that cannot store a creation date cannot, by mount. A folder's movies sit on
// one mount, and asking its file system costs more than reading a movie's metadata (ext4 adds up
// its free space for every statfs). A type cannot change while the mount lasts; mounts that may
// store a date are asked every time, since a remount can make them read-only.
PerMountCache<QString>& typeRefusals() {
    static PerMountCache<QString> refusals;
    return refusals;
}

// The FUSE mounts where ntfs-3g answered for its attribute: the daemon behind a mount stays the
// same while the mount lasts, so it is asked once per mount rather than for every movie.
PerMountCache<bool>& ntfs3gMounts() {
    static PerMountCache<bool> mounts;
    return mounts;
}

bool answersForNtfsCreationTime(const RegularFile& file) {
    const std::optional<quint64> mountId = file.mountId();
    if (mountId && ntfs3gMounts().find(*mountId)) {
        return true;
    }
    quint64 probe = 0;
    const bool answers =
        fgetxattr(file.descriptor(), ntfsCreationTime, &probe, sizeof probe) == sizeof probe;
    if (mountId && answers) {
        ntfs3gMounts().remember(*mountId, true);
    }
    return answers;
}

// A mount where ntfs-3g answered is still ntfs-3g's while it lasts, so that only whether it is
// read-only now needs asking, and the kernel tells that without a round trip to the daemon. Fills
// in what statfs() would say of type and flags; false where the kernel cannot tell.
bool knownNtfs3gMount(const RegularFile& file, struct statfs& fileSystem) {
    const std::optional<quint64> mountId = file.mountId();
    if (!mountId || !ntfs3gMounts().find(*mountId)) {
        return false;
    }
    const std::optional<bool> readOnly = mountIsReadOnly(*mountId);
    if (!readOnly) {
        return false;
    }
    fileSystem.f_type = FUSE_SUPER_MAGIC;
    fileSystem.f_flags = *readOnly ? ST_RDONLY : 0;
    return true;
}

} // namespace

CreationDateSupport creationDateSupport(const QString& path) {
    const std::optional<QByteArray> native = nativePath(path);
    if (!native) {
        return unsupported(systemFailure(ENOENT).description);
    }
    // One call: statfs() reports the mount's flags too (statvfs() would call it again for them).
    struct statfs fileSystem {};
    if (statfs(native->constData(), &fileSystem) != 0) {
        return unsupported(systemFailure(errno).description);
    }
    return supportOn(fileSystem, [&native] {
        quint64 probe = 0;
        return getxattr(native->constData(), ntfsCreationTime, &probe, sizeof probe) ==
               sizeof probe;
    });
}

namespace {

// What the file's own file system can store.
CreationDateSupport onDiskSupport(const RegularFile& file) {
    const std::optional<quint64> mountId = file.mountId();
    if (mountId) {
        if (std::optional<QString> reason = typeRefusals().find(*mountId)) {
            return unsupported(*std::move(reason));
        }
    }
    struct statfs fileSystem {};
    if (!knownNtfs3gMount(file, fileSystem) && fstatfs(file.descriptor(), &fileSystem) != 0) {
        return unsupported(systemFailure(errno).description);
    }
    CreationDateSupport support =
        supportOn(fileSystem, [&file] { return answersForNtfsCreationTime(file); });
    if (support.supported && static_cast<unsigned long>(fileSystem.f_type) == FUSE_SUPER_MAGIC) {
        if (std::optional<QString> refusal = ownerOnlyRefusal(file)) {
            return unsupported(*std::move(refusal));
        }
    }
    if (mountId && !support.supported &&
        decidedByTypeAlone(static_cast<unsigned long>(fileSystem.f_type))) {
        typeRefusals().remember(*mountId, support.reason);
    }
    return support;
}

} // namespace

CreationDateSupport creationDateSupport(const RegularFile& file) {
    CreationDateSupport onDisk = onDiskSupport(file);
    return onDisk.supported
               ? onDisk
               : shareCreationDateSupport(file, readShareAttribute(file), std::move(onDisk));
}

CreationDateSupport creationDateSupport(const RegularFile& file,
                                        const std::optional<ShareAttribute>& attribute) {
    CreationDateSupport onDisk = onDiskSupport(file);
    return onDisk.supported ? onDisk : shareCreationDateSupport(file, attribute, std::move(onDisk));
}

} // namespace dalvane::files
