#pragma once

#include "platform/files/file_errors.h"
#include "platform/files/file_identity.h"
#include "platform/time/creation_time.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace dalvane::files {

using time::CreationTime;

class RegularFile;

// The creation date of a file already open, asked through its descriptor to the file system's own
// precision; nothing when the file system does not tell it.
std::optional<CreationTime> readCreationTime(const RegularFile& file);

// Sets the open file's creation date and nothing else, then reads it back through the same
// descriptor: nothing returned means the file system now reports `time`. Anything else, including
// a file system that accepted the value but did not keep it, is a FileError.
std::optional<FileError> writeCreationTime(const RegularFile& file, const CreationTime& time);

// The same by path: the file is opened once, as RegularFile opens it (a symbolic link named
// directly is followed), and every check, the write and the read-back go through that one
// descriptor. With `expected`, a file that no longer has the identity it had when it was read
// (another file now has its name, or it was rewritten) is refused and nothing is written.
std::optional<CreationTime> readCreationTime(const QString& path);
std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time,
                                           const std::optional<FileIdentity>& expected = {});

// The creation date as a UTC instant, to the millisecond, for showing and comparing. Read from an
// open file it is the birth time the open reported where the file system keeps one.
std::optional<QDateTime> readCreationDate(const QString& path);
std::optional<QDateTime> readCreationDate(const RegularFile& file);
std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant,
                                           const std::optional<FileIdentity>& expected = {});

} // namespace dalvane::files
