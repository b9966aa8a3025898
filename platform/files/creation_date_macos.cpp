#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"

#include <QFile>
#include <cerrno>
#include <sys/attr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// No file name can hold a NUL, and the C calls would silently stop at it and reach another file.
bool isUsablePath(const QString& path) {
    return !path.contains(QChar(u'\0'));
}

} // namespace

std::optional<QDateTime> readCreationDate(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    const qint64 msecs = static_cast<qint64>(info.st_birthtimespec.tv_sec) * 1000 +
                         static_cast<qint64>(info.st_birthtimespec.tv_nsec / 1'000'000);
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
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

    auto opened = RegularFile::open(path);
    if (auto* failure = std::get_if<FileError>(&opened)) {
        return *failure;
    }
    const RegularFile& file = std::get<RegularFile>(opened);
    if (expected && *expected != file.identity()) {
        return changedSinceReadFailure(*expected, file.identity());
    }
    attrlist request{};
    request.bitmapcount = ATTR_BIT_MAP_COUNT;
    request.commonattr = ATTR_CMN_CRTIME;
    if (fsetattrlist(file.descriptor(), &request, &created, sizeof created, 0) != 0) {
        return systemFailure(errno);
    }
    // Asked again: the birth time the open reported is the one before the write.
    struct stat info {};
    if (fstat(file.descriptor(), &info) != 0) {
        return systemFailure(errno);
    }
    const CreationTime stored{static_cast<qint64>(info.st_birthtimespec.tv_sec),
                              static_cast<qint32>(info.st_birthtimespec.tv_nsec)};
    if (stored.toDateTime().toMSecsSinceEpoch() != msecs) {
        return notKeptFailure();
    }
    return std::nullopt;
}

std::optional<CreationTime> readCreationTime(const QString& path) {
    if (!isUsablePath(path)) {
        return std::nullopt;
    }
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0) {
        return std::nullopt;
    }
    return CreationTime{static_cast<qint64>(info.st_birthtimespec.tv_sec),
                        static_cast<qint32>(info.st_birthtimespec.tv_nsec)};
}

std::optional<FileError> writeCreationTime(const QString& path, const CreationTime& time,
                                           const std::optional<FileIdentity>& expected) {
    if (!isUsablePath(path)) {
        return systemFailure(ENOENT);
    }
    timespec created{};
    created.tv_sec = static_cast<time_t>(time.seconds);
    created.tv_nsec = static_cast<long>(time.nanoseconds);
    auto opened = RegularFile::open(path);
    if (auto* failure = std::get_if<FileError>(&opened)) {
        return *failure;
    }
    const RegularFile& file = std::get<RegularFile>(opened);
    if (expected && *expected != file.identity()) {
        return changedSinceReadFailure(*expected, file.identity());
    }
    attrlist request{};
    request.bitmapcount = ATTR_BIT_MAP_COUNT;
    request.commonattr = ATTR_CMN_CRTIME;
    if (fsetattrlist(file.descriptor(), &request, &created, sizeof created, 0) != 0) {
        return systemFailure(errno);
    }
    if (readCreationTime(path) != time) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace dalvane::files
