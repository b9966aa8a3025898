#include "platform/files/regular_file.h"

#include "platform/files/file_errors.h"

#include <QFile>
#include <QStringList>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dalvane::files {

namespace {

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

FileIdentity identityOf(const struct stat& info) {
#ifdef __APPLE__
    const timespec& modified = info.st_mtimespec;
#else
    const timespec& modified = info.st_mtim;
#endif
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
            static_cast<qint64>(info.st_size),
            static_cast<qint64>(modified.tv_sec) * nanosecondsPerSecond + modified.tv_nsec};
}

struct FreeDeleter {
    void operator()(char* memory) const { std::free(memory); }
};

} // namespace

QString FileIdentity::toText() const {
    return QStringLiteral("%1:%2:%3:%4").arg(device).arg(inode).arg(size).arg(modifiedNs);
}

std::optional<FileIdentity> FileIdentity::fromText(const QString& text) {
    const QStringList parts = text.split(u':');
    if (parts.size() != 4) {
        return std::nullopt;
    }
    bool ok[4] = {};
    FileIdentity identity{parts[0].toULongLong(&ok[0]), parts[1].toULongLong(&ok[1]),
                          parts[2].toLongLong(&ok[2]), parts[3].toLongLong(&ok[3])};
    for (const bool part : ok) {
        if (!part) {
            return std::nullopt;
        }
    }
    return identity;
}

std::variant<RegularFile, FileError> RegularFile::open(const QString& path) {
    // No file name can hold a NUL, and the C calls would silently stop at it and reach another
    // file.
    if (path.contains(QChar(u'\0'))) {
        return systemFailure(ENOENT);
    }
    const std::unique_ptr<char, FreeDeleter> resolved(
        ::realpath(QFile::encodeName(path).constData(), nullptr));
    if (!resolved) {
        return systemFailure(errno);
    }
    // A link put in the resolved name's place after realpath() fails here with ELOOP.
    const int descriptor = ::open(resolved.get(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) {
        return systemFailure(errno);
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        const int code = errno;
        ::close(descriptor);
        return systemFailure(code);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return notRegularFileFailure();
    }
    return RegularFile(descriptor, identityOf(info));
}

RegularFile::RegularFile(int descriptor, const FileIdentity& identity)
    : m_descriptor(descriptor)
    , m_identity(identity) {}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_identity(other.m_identity) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_identity = other.m_identity;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

} // namespace dalvane::files
