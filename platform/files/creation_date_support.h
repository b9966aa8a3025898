#pragma once

#include <QString>

namespace dalvane::files {

class RegularFile;

// Where the creation date a user is shown of a file is kept.
enum class CreationDatePlace {
    FileSystem,
    // In the file's user.DOSATTRIB: the date SMB clients see of a file a Samba server shares from
    // a disk that cannot keep one (share_creation_date.h).
    ShareAttribute,
};

// Whether the volume that holds a file can store a creation date that differs from when the file
// was made, and if not, why, in words a user can act on.
struct CreationDateSupport {
    bool supported = false;
    // Empty when supported.
    QString reason;
    CreationDatePlace place = CreationDatePlace::FileSystem;
};

// Found from the file system's type, its mount options and, for FUSE, whether ntfs-3g answers
// for the file, and on a file system that cannot store one, from what the file's user.DOSATTRIB
// holds: nothing is written. A symbolic link is followed, like every read.
CreationDateSupport creationDateSupport(const QString& path);
// The same for a file already open, asked through its descriptor.
CreationDateSupport creationDateSupport(const RegularFile& file);

} // namespace dalvane::files
