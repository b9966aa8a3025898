#pragma once

#include "platform/files/file_errors.h"
#include "platform/files/file_identity.h"
#include "platform/time/creation_time.h"

#include <QString>
#include <optional>
#include <variant>

namespace dalvane::files {

using time::CreationTime;

// A regular file opened for reading through one descriptor, so that everything done to it (the
// metadata read, the creation date read and write, the checks in between) reaches the same file,
// whatever happens to its path meanwhile. Closed when the object goes.
class RegularFile {
public:
    // The path is opened without following a link in its last component, without blocking (a pipe
    // put in the file's place answers at once) and checked to be a regular file before anything is
    // read. A link named directly is resolved once and its target opened the same way.
    static std::variant<RegularFile, FileError> open(const QString& path);
    // The same, refusing a file that is no longer `expected` (when given): what a write opens, so
    // that only the file that was read is written.
    static std::variant<RegularFile, FileError> open(const QString& path,
                                                     const std::optional<FileIdentity>& expected);

    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;
    ~RegularFile();

    int descriptor() const { return m_descriptor; }
    const FileIdentity& identity() const { return m_identity; }
    // The birth time the file system reported as the file was opened, where it keeps one: the
    // creation date as read, without asking again. A check after a write asks again.
    const std::optional<CreationTime>& birthTimeAtOpen() const { return m_birthTime; }
    // Whom a question about the file is put to: the kernel, which may answer from what it keeps
    // of a FUSE or network file system, or the file system itself, which says what it kept.
    enum class Asked { OfTheKernel, OfTheFileSystem };
    // The file's identity now.
    std::variant<FileIdentity, FileError> identityNow(Asked asked) const;
    // Why the file is no longer as it was opened (another program wrote it, touched it or
    // truncated it since); nothing while it is the same. What a write checks first, so that only
    // the file that was read and planned is written.
    std::optional<FileError> changedSinceOpened() const;
    // The mount that holds the file, by an id the system gives no other mount while it runs
    // (Linux 6.8 and later); nothing where it has no such id.
    std::optional<quint64> mountId() const { return m_mountId; }

private:
    RegularFile(int descriptor, const FileIdentity& identity,
                const std::optional<CreationTime>& birthTime, std::optional<quint64> mountId);

    int m_descriptor = -1;
    FileIdentity m_identity;
    std::optional<CreationTime> m_birthTime;
    std::optional<quint64> m_mountId;
};

} // namespace dalvane::files
