#include "platform/files/mount_info_linux.h"
#include "platform/files/native_path.h"
#include "platform/files/per_mount_cache.h"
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

// The name of a volume found from its mount's record and the UUID list.
QString nameOf(const RegularFile& file) {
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

} // namespace

QString volumeName(const RegularFile& file) {
    // Every change journals its volume: the mount table and the UUID list are read once per mount.
    static PerMountCache<QString> names;
    const std::optional<quint64> mountId = file.mountId();
    if (mountId) {
        if (std::optional<QString> name = names.find(*mountId)) {
            return *std::move(name);
        }
    }
    QString name = nameOf(file);
    if (mountId && !name.isEmpty()) {
        names.remember(*mountId, name);
    }
    return name;
}

} // namespace dalvane::files
