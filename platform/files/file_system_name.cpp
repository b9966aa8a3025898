/*
 * Names a file system from the type number statfs() reports, by a search through a fixed table,
 * and builds the error for one that cannot store a chosen creation date. The error uses the name
 * where the table has one and the bare number otherwise.
 */
#include "platform/files/file_system_name.h"

#include <array>
#include <cerrno>
#include <linux/magic.h>
#include <utility>

namespace dalvane::files {

namespace {

// Not in the kernel's uapi header, taken from the drivers themselves.
constexpr unsigned long ntfs3Magic = 0x7366746e;
constexpr unsigned long zfsMagic = 0x2fc12fc1;
// The top bit of 32 is set, so a type widened with its sign would not match: where long has 64
// bits, 0xffffffffca451a4e is another number.
constexpr unsigned long bcachefsMagic = 0xca451a4e;

// ext2, ext3 and ext4 share one number; ext4 is what the kernel mounts all three with today.
constexpr std::array<std::pair<unsigned long, const char*>, 24> knownFileSystems{{
    {EXT4_SUPER_MAGIC, "ext4"},
    {BTRFS_SUPER_MAGIC, "Btrfs"},
    {XFS_SUPER_MAGIC, "XFS"},
    {F2FS_SUPER_MAGIC, "F2FS"},
    {zfsMagic, "ZFS"},
    {bcachefsMagic, "bcachefs"},
    {REISERFS_SUPER_MAGIC, "ReiserFS"},
    {TMPFS_MAGIC, "tmpfs"},
    {RAMFS_MAGIC, "ramfs"},
    {OVERLAYFS_SUPER_MAGIC, "overlay"},
    {FUSE_SUPER_MAGIC, "FUSE"},
    {ntfs3Magic, "NTFS (ntfs3 driver)"},
    {MSDOS_SUPER_MAGIC, "FAT"},
    {EXFAT_SUPER_MAGIC, "exFAT"},
    {ISOFS_SUPER_MAGIC, "ISO 9660"},
    {UDF_SUPER_MAGIC, "UDF"},
    {SQUASHFS_MAGIC, "SquashFS"},
    {EROFS_SUPER_MAGIC_V1, "EROFS"},
    {NFS_SUPER_MAGIC, "NFS"},
    {V9FS_MAGIC, "9P"},
    {CEPH_SUPER_MAGIC, "Ceph"},
    {ECRYPTFS_SUPER_MAGIC, "eCryptfs"},
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
}};

} // namespace

QString fileSystemName(unsigned long statfsType) {
    for (const auto& [type, name] : knownFileSystems) {
        if (type == statfsType) {
            return QString::fromLatin1(name);
        }
    }
    // The empty name is what tells the failure below to show the number instead.
    return {};
}

FileError unsupportedFileSystemFailure(unsigned long statfsType) {
    const QString name = fileSystemName(statfsType);
    // The number is shown in hex, as such types are usually listed: 4660 reads "type 0x1234". Both
    // forms are the start of one sentence, and the ending added below must fit either.
    const QString fileSystem =
        name.isEmpty() ? QStringLiteral("The file system that holds this file (type 0x%1)")
                             .arg(statfsType, 0, 16)
                       : QStringLiteral("The %1 file system that holds this file").arg(name);
    return {EOPNOTSUPP, fileSystem + QStringLiteral(" cannot store a creation date that differs "
                                                    "from when the file was made.")};
}

} // namespace dalvane::files
