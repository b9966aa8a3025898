/*
 * Replaces byte ranges inside an open file without changing its length, and proves the result by
 * reading it back. All checks come first: the file unchanged since it was opened, each range
 * within it, and the expected bytes in place. Only then is a second descriptor opened for writing,
 * the new bytes written and flushed, and the ranges read again through the first. The helpers
 * report failure through errno, which has to be turned into an error before another call can
 * change it.
 */
#include "platform/files/in_place_bytes.h"

#include "platform/files/file_errors.h"
#include "platform/files/regular_file.h"

#include <QByteArray>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::files {

namespace {

// A descriptor that is closed as it goes.
class OwnedDescriptor {
public:
    // Takes over the descriptor; a negative one, from an open that failed, is held but not closed.
    explicit OwnedDescriptor(int descriptor)
        : m_descriptor(descriptor) {}
    // A copy would close the same number twice, and by then it could belong to another file.
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;
    ~OwnedDescriptor() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    int get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// The file held open by `file`, opened again for writing: through the descriptor itself where the
// system offers that (/proc/self/fd), else by the path the system gives for it; either way checked
// to be the same device and inode before it is used.
int openForWriting(const RegularFile& file) {
#ifdef __APPLE__
    char path[PATH_MAX] = {};
    if (::fcntl(file.descriptor(), F_GETPATH, path) != 0) {
        return -1;
    }
    // The path may lead elsewhere by now: a link as its last part makes the open fail, and
    // O_NONBLOCK keeps a pipe put there from holding the thread up.
    const int descriptor = ::open(path, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
#else
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(file.descriptor());
    // The entry in /proc/self/fd is itself a link, so O_NOFOLLOW would make this open fail.
    const int descriptor = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
#endif
    if (descriptor < 0) {
        return -1;
    }
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || quint64(info.st_dev) != file.identity().device ||
        quint64(info.st_ino) != file.identity().inode) {
        ::close(descriptor);
        // Set after the close, which may change errno itself; the caller builds its error from
        // this value.
        errno = ESTALE;
        return -1;
    }
    return descriptor;
}

// Fills the whole of `bytes`, whose size is the length asked for. A read may give less: if 6 of 10
// bytes come, the next asks for 4 at offset + 6.
bool readAt(int descriptor, qint64 offset, QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t got =
            ::pread(descriptor, bytes.data() + done, size_t(bytes.size() - done), offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            // Zero means the file ended before the range did. That is no error to pread, which
            // leaves errno alone, so a code is supplied.
            errno = got == 0 ? EIO : errno;
            return false;
        }
        done += got;
    }
    return true;
}

// Goes on after a short write as readAt does after a short read. When it fails, part of `bytes`
// may already be in the file.
bool writeAt(int descriptor, qint64 offset, const QByteArray& bytes) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(descriptor, bytes.constData() + done,
                                     size_t(bytes.size() - done), offset + done);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            errno = put == 0 ? EIO : errno;
            return false;
        }
        done += put;
    }
    return true;
}

FileError bytesChangedFailure() {
    return {ESTALE, QStringLiteral("The movie's header is no longer what was read: another "
                                   "program changed it since. Nothing was written into it.")};
}

FileError bytesNotKeptFailure() {
    return {EIO, QStringLiteral("The disk accepted the new bytes of the movie's header but did "
                                "not keep them.")};
}

} // namespace

std::optional<std::vector<QByteArray>>
readRanges(const RegularFile& file, const std::vector<ByteReplacement>& replacements) {
    std::vector<QByteArray> found;
    found.reserve(replacements.size());
    for (const ByteReplacement& replacement : replacements) {
        // Sized by `expected` even when the new bytes are being read back, which works because
        // replaceBytes has checked that both lengths are equal.
        QByteArray bytes(replacement.expected.size(), '\0');
        if (!readAt(file.descriptor(), replacement.offset, bytes)) {
            return std::nullopt;
        }
        found.push_back(std::move(bytes));
    }
    return found;
}

std::optional<FileError> replaceBytes(const RegularFile& file,
                                      const std::vector<ByteReplacement>& replacements) {
    if (std::optional<FileError> changed = file.changedSinceOpened()) {
        return changed;
    }
    for (const ByteReplacement& replacement : replacements) {
        // The end may touch the file's size but not pass it: in a file of 100 bytes, 4 bytes at 96
        // fit and 4 at 97 do not. Writing past the end would make the file longer.
        if (replacement.expected.size() != replacement.wanted.size() || replacement.offset < 0 ||
            replacement.offset + replacement.expected.size() > file.identity().size) {
            return bytesChangedFailure();
        }
    }
    const auto before = readRanges(file, replacements);
    if (!before) {
        return systemFailure(errno);
    }
    // Every range is compared before the file is opened for writing, so a mismatch in the last one
    // also keeps the first from being written.
    for (std::size_t index = 0; index < replacements.size(); ++index) {
        if ((*before)[index] != replacements[index].expected) {
            return bytesChangedFailure();
        }
    }
    const OwnedDescriptor writable(openForWriting(file));
    if (writable.get() < 0) {
        return systemFailure(errno);
    }
    for (const ByteReplacement& replacement : replacements) {
        if (!writeAt(writable.get(), replacement.offset, replacement.wanted)) {
            return systemFailure(errno);
        }
    }
    // A write that succeeds only means the system took the bytes; an error from the disk may first
    // show here.
    if (::fdatasync(writable.get()) != 0) {
        return systemFailure(errno);
    }
    // Read from the disk, not from what the system kept of the write: its pages are clean once
    // flushed, and let go of, the next read asks the file system.
#ifndef __APPLE__
    for (const ByteReplacement& replacement : replacements) {
        ::posix_fadvise(file.descriptor(), replacement.offset, replacement.wanted.size(),
                        POSIX_FADV_DONTNEED);
    }
#endif
    const auto after = readRanges(file, replacements);
    if (!after) {
        return systemFailure(errno);
    }
    // No call has failed when the bytes differ, so errno has nothing to tell and this case has its
    // own error.
    for (std::size_t index = 0; index < replacements.size(); ++index) {
        if ((*after)[index] != replacements[index].wanted) {
            return bytesNotKeptFailure();
        }
    }
    return std::nullopt;
}

} // namespace dalvane::files
