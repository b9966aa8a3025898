#include "platform/files/regular_file.h"

#include "platform/files/file_errors.h"
#include "platform/files/native_path.h"
#include "platform/files/safe_open.h"

#include <QStringList>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#ifndef __APPLE__
#include <sys/sysmacros.h>
#endif
#include <unistd.h>
#include <utility>

namespace dalvane::files {

namespace {

constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

#ifdef __APPLE__
// What the open descriptor is: a regular file or not, its identity and its birth time. No mount has
// an id that is never reused here.
std::optional<FileError> describe(int descriptor, bool& regular, FileIdentity& identity,
                                  std::optional<CreationTime>& birthTime,
                                  std::optional<quint64>& /*mountId*/, bool /*fresh*/) {
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        return systemFailure(errno);
    }
    regular = S_ISREG(info.st_mode);
    identity = {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino),
                static_cast<qint64>(info.st_size),
                static_cast<qint64>(info.st_mtimespec.tv_sec) * nanosecondsPerSecond +
                    info.st_mtimespec.tv_nsec};
    birthTime = CreationTime{static_cast<qint64>(info.st_birthtimespec.tv_sec),
                             static_cast<qint32>(info.st_birthtimespec.tv_nsec)};
    return std::nullopt;
}
#else
// Linux 6.8's mount id that is never given to another mount, newer than these system headers.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

// The same from one statx(), which also tells the birth time where the file system keeps one and
// the mount's unique id where the kernel has one. `fresh` asks the file system itself rather than
// what the kernel keeps of it: FUSE answers from an attribute cache that a daemon such as ntfs-3g
// may have left behind.
std::optional<FileError> describe(int descriptor, bool& regular, FileIdentity& identity,
                                  std::optional<CreationTime>& birthTime,
                                  std::optional<quint64>& mountId, bool fresh) {
    struct statx info {};
    if (::statx(
            descriptor, "", AT_EMPTY_PATH | (fresh ? AT_STATX_FORCE_SYNC : AT_STATX_SYNC_AS_STAT),
            STATX_TYPE | STATX_INO | STATX_SIZE | STATX_MTIME | STATX_BTIME | STATX_MNT_ID_UNIQUE,
            &info) != 0) {
        return systemFailure(errno);
    }
    regular = S_ISREG(info.stx_mode);
    identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino,
                static_cast<qint64>(info.stx_size),
                static_cast<qint64>(info.stx_mtime.tv_sec) * nanosecondsPerSecond +
                    info.stx_mtime.tv_nsec};
    if ((info.stx_mask & STATX_BTIME) != 0) {
        birthTime = CreationTime{static_cast<qint64>(info.stx_btime.tv_sec),
                                 static_cast<qint32>(info.stx_btime.tv_nsec)};
    }
    if ((info.stx_mask & STATX_MNT_ID_UNIQUE) != 0) {
        mountId = info.stx_mnt_id;
    }
    return std::nullopt;
}
#endif

} // namespace

// Written through one buffer: every read's answer carries an identity.
QString FileIdentity::toText() const {
    // Four numbers of at most 20 characters each (a sign included), and a colon after each.
    std::array<char, std::size_t{4} * 21> text{};
    char* end = text.data();
    char* const last = text.data() + text.size();
    // Each number leaves room for its colon: a number that did not fit would write nothing more.
    const auto put = [&end, last](auto number, bool colon) {
        const std::to_chars_result written = std::to_chars(end, last - 1, number);
        if (written.ec == std::errc()) {
            end = written.ptr;
            if (colon) {
                *end++ = ':';
            }
        }
    };
    put(device, true);
    put(inode, true);
    put(size, true);
    put(modifiedNs, false);
    return QString::fromLatin1(text.data(), end - text.data());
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
    const std::optional<QByteArray> native = nativePath(path);
    if (!native) {
        return systemFailure(ENOENT);
    }
    const int descriptor = openNamedNoFollow(native->constData());
    if (descriptor < 0) {
        return systemFailure(errno);
    }
    bool regular = false;
    FileIdentity identity;
    std::optional<CreationTime> birthTime;
    std::optional<quint64> mountId;
    if (const std::optional<FileError> failure =
            describe(descriptor, regular, identity, birthTime, mountId, false)) {
        ::close(descriptor);
        return *failure;
    }
    if (!regular) {
        ::close(descriptor);
        return notRegularFileFailure();
    }
    return RegularFile(descriptor, identity, birthTime, mountId);
}

std::variant<RegularFile, FileError>
RegularFile::open(const QString& path, const std::optional<FileIdentity>& expected) {
    auto opened = open(path);
    const auto* file = std::get_if<RegularFile>(&opened);
    if (file != nullptr && expected && *expected != file->identity()) {
        return changedSinceReadFailure(*expected, file->identity());
    }
    return opened;
}

std::variant<FileIdentity, FileError> RegularFile::identityNow(Asked asked) const {
    bool regular = false;
    FileIdentity identity;
    std::optional<CreationTime> birthTime;
    std::optional<quint64> mountId;
    if (const std::optional<FileError> failure = describe(
            m_descriptor, regular, identity, birthTime, mountId, asked == Asked::OfTheFileSystem)) {
        return *failure;
    }
    return identity;
}

// What the kernel knows is enough here: every program on this system that writes or touches the
// file does it through the kernel, which keeps what it knows up to date. Only a write that was
// accepted and not kept escapes it, and that is what the read-back after a write asks for.
std::optional<FileError> RegularFile::changedSinceOpened() const {
    const auto now = identityNow(Asked::OfTheKernel);
    if (const auto* failure = std::get_if<FileError>(&now)) {
        return *failure;
    }
    if (std::get<FileIdentity>(now) != m_identity) {
        return changedSinceReadFailure(m_identity, std::get<FileIdentity>(now));
    }
    return std::nullopt;
}

RegularFile::RegularFile(int descriptor, const FileIdentity& identity,
                         const std::optional<CreationTime>& birthTime,
                         std::optional<quint64> mountId)
    : m_descriptor(descriptor)
    , m_identity(identity)
    , m_birthTime(birthTime)
    , m_mountId(mountId) {}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_identity(other.m_identity)
    , m_birthTime(other.m_birthTime)
    , m_mountId(other.m_mountId) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    if (this != &other) {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_identity = other.m_identity;
        m_birthTime = other.m_birthTime;
        m_mountId = other.m_mountId;
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

} // namespace dalvane::files
