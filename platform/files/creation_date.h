#pragma once

#include "platform/files/creation_time.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace dalvane::files {

// Why a write did not happen: the errno value and a sentence a user can read.
struct FileError {
    int code = 0;
    QString description;
};

// The file's creation date as a UTC instant, or nothing when the file system does not tell it (or
// the file cannot be reached). The path is used exactly as given; a symbolic link is followed.
std::optional<QDateTime> readCreationDate(const QString& path);

// Sets the file's creation date and nothing else, then reads it back: nothing returned means the
// file system now reports `instant`. Anything else, including a file system that accepted the value
// but did not keep it, is a FileError.
std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant);

// The same two to the file system's own precision, for putting back exactly the date a file had.
std::optional<CreationTime> readCreationTime(const QString& path);
std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time);

} // namespace dalvane::files
