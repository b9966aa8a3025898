/*
 * Sets a folder's modification time back an hour with utimensat, leaves its access time alone and
 * reports success or failure.
 */
#include "tests/support/folder_times.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

namespace dalvane::testing {

bool settleFolder(const QString& path) {
    constexpr time_t anHour = 3600;
    struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - anHour, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

} // namespace dalvane::testing
