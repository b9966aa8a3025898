#include "platform/files/mount_info_linux.h"
#include "platform/files/native_path.h"
#include "platform/files/regular_file.h"
#include "platform/files/volume_name.h"

#include <QDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace dalvane::files {

namespace {

// The UUID under which udev lists the block device, or empty.
QString uuidOf(dev_t blockDevice) {
    const QDir byUuid(QStringLiteral("/dev/disk/by-uuid"));
    const QStringList names = byUuid.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        struct stat info {};
        const std::optional<QByteArray> native = nativePath(byUuid.filePath(name));
        if (native && ::stat(native->constData(), &info) == 0 && S_ISBLK(info.st_mode) &&
            info.st_rdev == blockDevice) {
            return name;
        }
    }
    return {};
}

} // namespace

QString volumeName(const RegularFile& file) {
    const std::optional<Mount> mount = mountOf(file);
    if (!mount) {
        return {};
    }
    // A disk's own device number, else that of the device the source names (ntfs-3g mounts a
    // disk through FUSE, under a device number of its own).
    dev_t blockDevice = major(mount->device) != 0 ? mount->device : 0;
    if (blockDevice == 0 && mount->source.startsWith("/dev/")) {
        struct stat source {};
        if (::stat(mount->source.constData(), &source) == 0 && S_ISBLK(source.st_mode)) {
            blockDevice = source.st_rdev;
        }
    }
    if (blockDevice != 0) {
        if (const QString uuid = uuidOf(blockDevice); !uuid.isEmpty()) {
            return QStringLiteral("uuid:") + uuid;
        }
    }
    return QStringLiteral("source:") + QString::fromUtf8(mount->source);
}

} // namespace dalvane::files
