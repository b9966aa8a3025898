#pragma once

#include "platform/files/file_identity.h"
#include "platform/time/creation_time.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace dalvane::files {

using time::CreationTime;

// Why a write did not happen: the errno value and a sentence a user can read.
struct FileError {
    int code = 0;
    QString description;
};

class RegularFile;

// The file's creation date as a UTC instant, or nothing when the file system does not tell it (or
// the file cannot be reached). The path is used exactly as given; a symbolic link is followed.
std::optional<QDateTime> readCreationDate(const QString& path);
// The same for a file already open.
std::optional<QDateTime> readCreationDate(const RegularFile& file);

// Sets the file's creation date and nothing else, then reads it back: nothing returned means the
// file system now reports `instant`. Anything else, including a file system that accepted the value
// but did not keep it, is a FileError. The file is opened once, as RegularFile opens it, and every
// check, the write and the read-back go through that one descriptor. With `expected`, a file that
// no longer has the identity it had when it was read (another file now has its name, or it was
// rewritten) is refused and nothing is written.
std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant,
                                           const std::optional<FileIdentity>& expected = {});

// The same two to the file system's own precision, for putting back exactly the date a file had.
std::optional<CreationTime> readCreationTime(const QString& path);
std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time,
                                           const std::optional<FileIdentity>& expected = {});

} // namespace dalvane::files
