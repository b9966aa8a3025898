#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <cerrno>
#include <functional>
#include <sys/attr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// No file name can hold a NUL, and the C calls would silently stop at it and reach another file.
bool isUsablePath(const QString& path) {
    return !path.contains(QChar(u'\0'));
}

CreationTime birthTimeOf(const struct stat& info) {
    return {static_cast<qint64>(info.st_birthtimespec.tv_sec),
            static_cast<qint32>(info.st_birthtimespec.tv_nsec)};
}

// Sets the creation time of the file at `path` to `created` through one descriptor, refusing a
// file that is no longer `expected`, then asks `kept` whether the birth time the file reports now,
// through the same descriptor, is what was meant.
std::optional<FileError> writeBirthTime(const QString& path, const timespec& created,
                                        const std::optional<FileIdentity>& expected,
                                        const std::function<bool(const CreationTime&)>& kept) {
    auto opened = RegularFile::open(path, expected);
    if (auto* failure = std::get_if<FileError>(&opened)) {
        return *failure;
    }
    const RegularFile& file = std::get<RegularFile>(opened);
    attrlist request{};
    request.bitmapcount = ATTR_BIT_MAP_COUNT;
    request.commonattr = ATTR_CMN_CRTIME;
    timespec value = created;
    if (fsetattrlist(file.descriptor(), &request, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    // Asked again: the birth time the open reported is the one before the write.
    struct stat info {};
    if (fstat(file.descriptor(), &info) != 0) {
        return systemFailure(errno);
    }
    if (!kept(birthTimeOf(info))) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace

std::optional<QDateTime> readCreationDate(const QString& path) {
    const std::optional<CreationTime> created = readCreationTime(path);
    return created ? std::optional<QDateTime>(created->toDateTime()) : std::nullopt;
}

std::optional<QDateTime> readCreationDate(const RegularFile& file) {
    const std::optional<CreationTime>& birthTime = file.birthTimeAtOpen();
    return birthTime ? std::optional<QDateTime>(birthTime->toDateTime()) : std::nullopt;
}

std::optional<FileError> writeCreationDate(const QString& path, const QDateTime& instant,
                                           const std::optional<FileIdentity>& expected) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    if (!instant.isValid()) {
        return unrepresentableDateFailure();
    }
    const qint64 msecs = instant.toMSecsSinceEpoch();
    // Floor division keeps tv_nsec non-negative for instants before 1970.
    const qint64 seconds = msecs >= 0 ? msecs / 1000 : -((-msecs + 999) / 1000);
    timespec created{};
    created.tv_sec = static_cast<time_t>(seconds);
    created.tv_nsec = static_cast<long>((msecs - seconds * 1000) * 1'000'000);
    return writeBirthTime(path, created, expected, [msecs](const CreationTime& stored) {
        return stored.toDateTime().toMSecsSinceEpoch() == msecs;
    });
}

std::optional<CreationTime> readCreationTime(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return birthTimeOf(info);
}

std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time,
                                           const std::optional<FileIdentity>& expected) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    timespec created{};
    created.tv_sec = static_cast<time_t>(time.seconds);
    created.tv_nsec = static_cast<long>(time.nanoseconds);
    return writeBirthTime(path, created, expected,
                          [&time](const CreationTime& stored) { return stored == time; });
}

} // namespace dalvane::files
