/*
 * Reads and sets creation dates on macOS through the open descriptor: fstat() gives the birth time
 * and fsetattrlist() replaces it. A write counts as done only once a fresh read gives the same
 * seconds and nanoseconds.
 */
#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"

#include <cerrno>
#include <sys/attr.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::files {

// Asked anew: the birth time the open reported is the one before any write since.
std::optional<CreationTime> readCreationTime(const RegularFile& file) {
    struct stat info {};
    if (fstat(file.descriptor(), &info) != 0) {
        return std::nullopt;
    }
    return CreationTime{static_cast<qint64>(info.st_birthtimespec.tv_sec),
                        static_cast<qint32>(info.st_birthtimespec.tv_nsec)};
}

std::optional<FileError> writeCreationTime(const RegularFile& file, const CreationTime& time) {
    // With this one attribute requested, the buffer is exactly one timespec.
    attrlist request{};
    request.bitmapcount = ATTR_BIT_MAP_COUNT;
    request.commonattr = ATTR_CMN_CRTIME;
    timespec value{};
    value.tv_sec = static_cast<time_t>(time.seconds);
    value.tv_nsec = static_cast<long>(time.nanoseconds);
    if (fsetattrlist(file.descriptor(), &request, &value, sizeof value, 0) != 0) {
        return systemFailure(errno);
    }
    // A failed read gives nothing, which differs from `time` too and so counts as not kept.
    if (readCreationTime(file) != time) {
        return notKeptFailure();
    }
    return std::nullopt;
}

} // namespace dalvane::files
