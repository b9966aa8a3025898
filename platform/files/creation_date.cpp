/*
 * Opens files by path for the creation time calls that work on a descriptor, and turns their exact
 * times into QDateTime values. A read by path gives nothing when the open fails, while a write
 * passes the open's error back. A date asked of an open file may come from what was already read
 * of it, so it can be older than a fresh read.
 */
#include "platform/files/creation_date.h"

#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"
#include "platform/files/share_creation_date.h"

#include <variant>

namespace dalvane::files {

namespace {

std::optional<QDateTime> toDateTime(const std::optional<CreationTime>& time) {
    return time ? std::optional<QDateTime>(time->toDateTime()) : std::nullopt;
}

} // namespace

std::optional<CreationTime> readCreationTime(const QString& path) {
    const auto opened = RegularFile::open(path);
    const auto* file = std::get_if<RegularFile>(&opened);
    return file != nullptr ? readCreationTime(*file) : std::nullopt;
}

std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time,
                                           const std::optional<FileIdentity>& expected) {
    const auto opened = RegularFile::open(path, expected);
    if (const auto* failure = std::get_if<FileError>(&opened)) {
        return *failure;
    }
    return writeCreationTime(std::get<RegularFile>(opened), time);
}

std::optional<QDateTime> readCreationDate(const QString& path) {
    return toDateTime(readCreationTime(path));
}

std::optional<QDateTime> readCreationDate(const RegularFile& file) {
    return readCreationDate(file, readShareAttribute(file));
}

std::optional<QDateTime> readCreationDate(const RegularFile& file,
                                          const std::optional<ShareAttribute>& attribute) {
    // The date in the share attribute, if it holds one, goes before the disk's own.
    if (const std::optional<CreationTime> shown =
            attribute ? attribute->shownCreationTime() : std::nullopt) {
        return shown->toDateTime();
    }
    // Spares a system call, but does not see a write made since the open.
    if (const std::optional<CreationTime>& birthTime = file.birthTimeAtOpen()) {
        return birthTime->toDateTime();
    }
    return toDateTime(readCreationTime(file));
}

std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant,
                                           const std::optional<FileIdentity>& expected) {
    // Refused before the file is even opened.
    if (!instant.isValid()) {
        return unrepresentableDateFailure();
    }
    // QDateTime holds milliseconds, so a date set this way carries no finer digits.
    return writeCreationTime(path, CreationTime::fromDateTime(instant), expected);
}

} // namespace dalvane::files
