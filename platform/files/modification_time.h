#pragma once

#include "platform/files/file_errors.h"
#include "platform/time/creation_time.h"

#include <QString>
#include <optional>

namespace dalvane::files {

using time::CreationTime;

class RegularFile;

// Whether the modification time of a file can be set, and if not, why, in words a user can act
// on.
struct ModificationTimeSupport {
    bool supported = false;
    // Empty when supported.
    QString reason;
};

// The modification time of an open file, asked anew through its descriptor, to the nanosecond;
// nothing when the system does not answer.
std::optional<CreationTime> readModificationTime(const RegularFile& file);

// Found without writing: the file's mount must be writable and the file the user's own (or the user
// root), the rule by which the system lets a time other than now be set.
ModificationTimeSupport modificationTimeSupport(const RegularFile& file);

// Sets the open file's modification time and nothing else (the access time is left as it is), then
// reads it back through the same descriptor: nothing returned means the file now has `time`.
// Anything else, including a file system that took the time but kept another, is a FileError. The
// system moves the file's change time (ctime) to now with any such write; nothing can set it back.
std::optional<FileError> writeModificationTime(const RegularFile& file, const CreationTime& time);

} // namespace dalvane::files
