#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>
#include <optional>
#include <sys/types.h>

namespace dalvane::files {

class RegularFile;

// The mount that holds an open file, as /proc/self/mountinfo describes it.
struct Mount {
    // The device number of the mount, major 0 for FUSE and other anonymous devices.
    dev_t device = 0;
    // What was mounted: a disk's device, an image file, a share.
    QByteArray source;
    // The file system's own options, such as FUSE's default_permissions.
    QByteArrayList superOptions;
};

// Found by the mount id statx() tells (Linux 5.8 and later), else by the file's device number;
// nothing when /proc is not there.
std::optional<Mount> mountOf(const RegularFile& file);

// Whether the mount with this unique id (statx's STATX_MNT_ID_UNIQUE) is read-only now, itself or
// its file system, as the kernel alone knows it (statmount(), Linux 6.8 and later): statfs() on a
// FUSE file asks its daemon. Nothing where the kernel cannot tell.
std::optional<bool> mountIsReadOnly(quint64 mountId);

} // namespace dalvane::files
