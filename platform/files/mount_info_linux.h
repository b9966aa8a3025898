#pragma once

#include <QByteArray>
#include <QByteArrayList>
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

} // namespace dalvane::files
