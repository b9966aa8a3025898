#include "platform/files/native_path.h"
#include "platform/files/regular_file.h"
#include "platform/files/volume_name.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace dalvane::files {

namespace {

// The mount id /proc/self/mountinfo lists (Linux 5.8 and later), newer than some system headers.
#ifndef STATX_MNT_ID
#define STATX_MNT_ID 0x00001000U
#endif

// mountinfo writes a space, tab, line break or backslash in a field as a three-digit octal escape.
QByteArray unescaped(const QByteArray& field) {
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    QByteArray text;
    text.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            text += static_cast<char>(((field[i + 1] - '0') << 6) | ((field[i + 2] - '0') << 3) |
                                      (field[i + 3] - '0'));
            i += 3;
        } else {
            text += field[i];
        }
    }
    return text;
}

struct Mount {
    dev_t device = 0;
    QByteArray source;
};

// The line of /proc/self/mountinfo for the mount with `mountId`, or, without an id, the first one
// on `device`.
std::optional<Mount> findMount(std::optional<quint64> mountId, dev_t device) {
    QFile mountInfo(QStringLiteral("/proc/self/mountinfo"));
    if (!mountInfo.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // Read whole: the kernel makes the text as it is read, and a line read apart may mix two
    // states.
    const QList<QByteArray> lines = mountInfo.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype separator = fields.indexOf(QByteArray("-"));
        if (fields.size() < 5 || separator < 0 || separator + 2 >= fields.size()) {
            continue;
        }
        const QList<QByteArray> numbers = fields[2].split(':');
        if (numbers.size() != 2) {
            continue;
        }
        const dev_t lineDevice = makedev(numbers[0].toUInt(), numbers[1].toUInt());
        const bool matches = mountId ? fields[0].toULongLong() == *mountId : lineDevice == device;
        if (matches) {
            return Mount{lineDevice, unescaped(fields[separator + 2])};
        }
    }
    return std::nullopt;
}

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
    struct statx info {};
    std::optional<quint64> mountId;
    if (::statx(file.descriptor(), "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_MNT_ID,
                &info) == 0 &&
        (info.stx_mask & STATX_MNT_ID) != 0) {
        mountId = info.stx_mnt_id;
    }
    const std::optional<Mount> mount =
        findMount(mountId, static_cast<dev_t>(file.identity().device));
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
