#pragma once

#include <QString>

namespace dalvane::files {

class RegularFile;

// Whether the volume that holds a file can store a creation date that differs from when the file
// was made, and if not, why, in words a user can act on.
struct CreationDateSupport {
    bool supported = false;
    // Empty when supported.
    QString reason;
};

// Found from the file system's type, its mount options and, for FUSE, whether ntfs-3g answers
// for the file: nothing is written. A symbolic link is followed, like every read.
CreationDateSupport creationDateSupport(const QString& path);
// The same for a file already open, asked through its descriptor.
CreationDateSupport creationDateSupport(const RegularFile& file);

} // namespace dalvane::files
