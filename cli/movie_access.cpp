#include "cli/movie_access.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::cli {

namespace {

QString systemReason(int code) {
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace

std::optional<QString> unreadableReason(const QString& path) {
    if (path.contains(QChar(u'\0'))) {
        return systemReason(ENOENT);
    }
    // Without O_NONBLOCK, opening a pipe that carries a movie's name would wait for a writer
    // forever.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return systemReason(errno);
    }
    std::optional<QString> reason;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        reason = systemReason(errno);
    } else if (!S_ISREG(info.st_mode)) {
        reason = QStringLiteral("Not a regular file");
    } else {
        // Opening succeeds on a disk or a share that then fails every read; one byte tells.
        char first = 0;
        if (::pread(fd, &first, 1, 0) < 0) {
            reason = systemReason(errno);
        }
    }
    ::close(fd);
    return reason;
}

} // namespace dalvane::cli
