#include "host/journal/journal_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::host::journal {

namespace {

QString reasonOf(int code) {
    return qt_error_string(code);
}

// A descriptor that is closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }

private:
    int m_fd;
};

bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t written =
            write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        done += written;
    }
    return true;
}

bool syncFolder(const QString& folder) {
    const Descriptor directory(
        open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return directory.isOpen() && fsync(directory.get()) == 0;
}

// Makes the folder and each missing parent, each flushed into its own parent, private to the user.
std::optional<QString> makeFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) {
        return std::nullopt;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    if (parent != folder) {
        if (auto failure = makeFolder(parent)) {
            return failure;
        }
    }
    if (mkdir(QFile::encodeName(folder).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, reasonOf(errno));
    }
    if (!syncFolder(parent)) {
        return QStringLiteral("the folder %1 cannot be flushed to disk: %2")
            .arg(parent, reasonOf(errno));
    }
    return std::nullopt;
}

// Holds the journal's lock file locked, so that appends and compactions of several processes do
// not interleave.
class Lock {
public:
    explicit Lock(const QString& journalPath)
        : m_fd(open(QFile::encodeName(journalPath + QStringLiteral(".lock")).constData(),
                    O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR)) {
        if (!m_fd.isOpen()) {
            m_failure = reasonOf(errno);
            return;
        }
        while (flock(m_fd.get(), LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_failure = reasonOf(errno);
                return;
            }
        }
    }
    // Empty when the lock is held.
    const QString& failure() const { return m_failure; }

private:
    Descriptor m_fd;
    QString m_failure;
};

QString homeFolder() {
    return QDir::homePath();
}

} // namespace

JournalFile::JournalFile(QString path, qint64 compactAbove, qint64 keepBytes)
    : m_path(std::move(path))
    , m_compactAbove(compactAbove)
    , m_keepBytes(keepBytes) {}

JournalFile JournalFile::atDefaultLocation() {
    return JournalFile(defaultPath());
}

QString JournalFile::defaultPath() {
#ifdef __APPLE__
    return homeFolder() + QStringLiteral("/Library/Application Support/Dalvane/journal.jsonl");
#else
    // The XDG base directory rules: a relative value is invalid and ignored.
    QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    if (stateHome.isEmpty() || QDir::isRelativePath(stateHome)) {
        stateHome = homeFolder() + QStringLiteral("/.local/state");
    }
    return QDir::cleanPath(stateHome) + QStringLiteral("/dalvane/journal.jsonl");
#endif
}

std::optional<QString> JournalFile::append(const Record& record) const {
    const QString folder = QFileInfo(m_path).absolutePath();
    if (auto failure = makeFolder(folder)) {
        return failure;
    }
    const Lock lock(m_path);
    if (!lock.failure().isEmpty()) {
        return QStringLiteral("%1.lock cannot be locked: %2").arg(m_path, lock.failure());
    }
    const QByteArray native = QFile::encodeName(m_path);
    const bool existed = access(native.constData(), F_OK) == 0;
    const Descriptor file(
        open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR));
    if (!file.isOpen()) {
        return QStringLiteral("%1 cannot be opened: %2").arg(m_path, reasonOf(errno));
    }
    QByteArray line = toLine(record) + '\n';
    // A line cut short by a crash gets its end here, or this record would be joined to it.
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return QStringLiteral("%1 cannot be read: %2").arg(m_path, reasonOf(errno));
    }
    if (info.st_size > 0) {
        const Descriptor reader(open(native.constData(), O_RDONLY | O_CLOEXEC));
        char last = '\n';
        if (!reader.isOpen() || pread(reader.get(), &last, 1, info.st_size - 1) != 1) {
            return QStringLiteral("%1 cannot be read: %2").arg(m_path, reasonOf(errno));
        }
        if (last != '\n') {
            line.prepend('\n');
        }
    }
    if (!writeAll(file.get(), line) || fsync(file.get()) != 0) {
        return QStringLiteral("%1 cannot be written: %2").arg(m_path, reasonOf(errno));
    }
    if (!existed && !syncFolder(folder)) {
        return QStringLiteral("the folder %1 cannot be flushed to disk: %2")
            .arg(folder, reasonOf(errno));
    }
    return std::nullopt;
}

std::optional<QString> JournalFile::read(JournalContents& contents) const {
    QFile file(m_path);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return QStringLiteral("%1 cannot be read: %2").arg(m_path, file.errorString());
    }
    qsizetype number = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        ++number;
        if (line.endsWith('\n')) {
            line.chop(1);
        }
        if (line.trimmed().isEmpty()) {
            continue;
        }
        if (std::optional<Record> record = fromLine(line)) {
            contents.records.append(std::move(*record));
        } else {
            contents.warnings.append(QStringLiteral("%1, line %2: not a journal record, skipped")
                                         .arg(m_path)
                                         .arg(number));
        }
    }
    return std::nullopt;
}

std::optional<QString> JournalFile::compact() const {
    const QByteArray native = QFile::encodeName(m_path);
    struct stat info {};
    if (stat(native.constData(), &info) != 0 || info.st_size <= m_compactAbove) {
        return std::nullopt;
    }
    const Lock lock(m_path);
    if (!lock.failure().isEmpty()) {
        return QStringLiteral("%1.lock cannot be locked: %2").arg(m_path, lock.failure());
    }
    JournalContents contents;
    if (auto failure = read(contents)) {
        return failure;
    }
    // Batches by the bytes they take, newest first; a batch's place is that of its first record.
    QList<QString> newestFirst;
    QHash<QString, qint64> bytes;
    QList<QByteArray> lines;
    for (const Record& record : std::as_const(contents.records)) {
        lines.append(toLine(record) + '\n');
        const QString& batch = batchIdOf(record);
        if (!bytes.contains(batch)) {
            newestFirst.prepend(batch);
        }
        bytes[batch] += lines.constLast().size();
    }
    QSet<QString> kept;
    qint64 total = 0;
    for (const QString& batch : std::as_const(newestFirst)) {
        if (!kept.isEmpty() && total + bytes.value(batch) > m_keepBytes) {
            break;
        }
        kept.insert(batch);
        total += bytes.value(batch);
    }

    const QString temporary = m_path + QStringLiteral(".new");
    const QByteArray temporaryNative = QFile::encodeName(temporary);
    {
        const Descriptor file(open(temporaryNative.constData(),
                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, S_IRUSR | S_IWUSR));
        if (!file.isOpen()) {
            return QStringLiteral("%1 cannot be made: %2").arg(temporary, reasonOf(errno));
        }
        QByteArray text;
        for (qsizetype i = 0; i < contents.records.size(); ++i) {
            if (kept.contains(batchIdOf(contents.records.at(i)))) {
                text += lines.at(i);
            }
        }
        if (!writeAll(file.get(), text) || fsync(file.get()) != 0) {
            const QString failure =
                QStringLiteral("%1 cannot be written: %2").arg(temporary, reasonOf(errno));
            unlink(temporaryNative.constData());
            return failure;
        }
    }
    if (rename(temporaryNative.constData(), native.constData()) != 0) {
        const QString failure =
            QStringLiteral("%1 cannot replace the journal: %2").arg(temporary, reasonOf(errno));
        unlink(temporaryNative.constData());
        return failure;
    }
    if (!syncFolder(QFileInfo(m_path).absolutePath())) {
        return QStringLiteral("the folder of %1 cannot be flushed to disk: %2")
            .arg(m_path, reasonOf(errno));
    }
    return std::nullopt;
}

} // namespace dalvane::host::journal
