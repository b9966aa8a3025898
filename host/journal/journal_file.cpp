/*
 * Keeps a file of records, one to a line, that is flushed to disk before an append reports
 * success, together with the locks its users take. Operations open and check the journal's folder
 * first, then open the journal and the lock files relative to that descriptor. append() and
 * compact() hold the same `.lock` file while they work, so a rewrite cannot lose a line being
 * added; read() takes no lock. The undo lock and the batch locks are files of their own, so
 * whoever holds one can still append.
 */
#include "host/journal/journal_file.h"

#include "core/batch.h"
#include "platform/files/native_path.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace dalvane::host::journal {

namespace {

QString reasonOf(int code) {
    return qt_error_string(code);
}

// A descriptor that is closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd) {}
    // The source is left with -1, so only one object ever closes the descriptor.
    Descriptor(Descriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    // Swaps rather than closes: the descriptor held before goes to `other` and is closed when that
    // is destroyed, at once when it is a temporary.
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~Descriptor() {
        if (m_fd >= 0) {
            close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Gives up ownership without closing; the caller has to close the descriptor from here on.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// write() may take fewer bytes than it is given. With 10 bytes of which 6 are taken, the next
// round starts at byte 6 and asks for 4. A signal that interrupts the call before anything is
// written is no failure, so the same bytes are tried again. On false, part of the bytes may
// already be in the file.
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

// Makes each missing folder of the path, private to the user and flushed into its parent. Folders
// that exist are left as they are: a home or state folder may well be a link.
std::optional<QString> makeFolders(const QString& folder) {
    const std::optional<QByteArray> native = files::nativePath(folder);
    if (!native) {
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, reasonOf(ENOENT));
    }
    struct stat info {};
    // lstat() looks at the name itself, so a link counts as existing even when its target is gone.
    // What the name stands for is not checked here; openFolder() does that for the last folder.
    if (lstat(native->constData(), &info) == 0) {
        return std::nullopt;
    }
    const QString parent = QFileInfo(folder).absolutePath();
    // Parents are made first. For a/b/c with only a there, the call for c calls for b, which finds
    // a and makes b, and then c is made. The root is its own parent, which ends the recursion.
    if (parent != folder) {
        if (auto failure = makeFolders(parent)) {
            return failure;
        }
    }
    // Another process may have made the folder since the lstat(), and that does just as well.
    if (mkdir(native->constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QStringLiteral("the folder %1 cannot be made: %2").arg(folder, reasonOf(errno));
    }
    // A new folder is an entry in its parent, and only flushing the parent makes that entry
    // outlast a power failure. Without it a flushed journal could be lost along with its folder.
    const Descriptor parentFolder(
        open(QFile::encodeName(parent).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parentFolder.isOpen() || fsync(parentFolder.get()) != 0) {
        return QStringLiteral("the folder %1 cannot be flushed to disk: %2")
            .arg(parent, reasonOf(errno));
    }
    return std::nullopt;
}

// The journal's own folder, opened without following a link, and checked to be a folder of the
// user's before anything in it is opened: every file of the journal is then opened through it.
std::variant<Descriptor, QString> openFolder(const QString& folder) {
    const std::optional<QByteArray> native = files::nativePath(folder);
    Descriptor directory(
        native ? open(native->constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1);
    if (!directory.isOpen()) {
        // errno means something only when open() was called; a path with no native form never got
        // that far and is reported as not found.
        const int code = native ? errno : ENOENT;
        // A link refused by O_NOFOLLOW together with O_DIRECTORY may be reported with either code,
        // so both get the same message.
        if (code == ELOOP || code == ENOTDIR) {
            return QStringLiteral("the journal's folder %1 is not a folder but a link or a file; "
                                  "it is left as it is, and nothing was changed")
                .arg(folder);
        }
        return QStringLiteral("the journal's folder %1 cannot be opened: %2")
            .arg(folder, reasonOf(code));
    }
    // Asked of the open descriptor rather than of the path, so the folder checked is the very one
    // used afterwards, even if the path is given to another folder in between.
    struct stat info {};
    if (fstat(directory.get(), &info) != 0) {
        return QStringLiteral("the journal's folder %1 cannot be read: %2")
            .arg(folder, reasonOf(errno));
    }
    if (info.st_uid != geteuid()) {
        return QStringLiteral("the journal's folder %1 belongs to another user (user id %2); it is "
                              "left as it is, and nothing was changed")
            .arg(folder)
            .arg(info.st_uid);
    }
    return directory;
}

// Carries the code as well as the text, since read() has to tell a journal that does not exist yet
// (ENOENT) from one that cannot be opened.
struct OpenFailure {
    int code = 0;
    QString reason;
};

// Opens `name` in the folder without following a link and without waiting (a pipe put in its place
// would block the open), and checks that it is a regular file before it is used.
std::variant<Descriptor, OpenFailure> openInFolder(int folder, const QString& path, int flags) {
    // Only the last part of the path is used, looked up in the open folder; the full path serves
    // the messages.
    const QByteArray name = QFile::encodeName(QFileInfo(path).fileName());
    Descriptor file(openat(folder, name.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                           S_IRUSR | S_IWUSR));
    if (!file.isOpen()) {
        const int code = errno;
        if (code == ELOOP) {
            return OpenFailure{
                code,
                QStringLiteral("%1 is a symbolic link; the journal never follows one").arg(path)};
        }
        if (code == ENXIO) {
            return OpenFailure{code, QStringLiteral("%1 is not a regular file").arg(path)};
        }
        return OpenFailure{code, reasonOf(code)};
    }
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return OpenFailure{errno, reasonOf(errno)};
    }
    if (!S_ISREG(info.st_mode)) {
        return OpenFailure{EINVAL, QStringLiteral("%1 is not a regular file").arg(path)};
    }
    // Reads and writes of a regular file never wait anyway; cleared all the same, so that nothing
    // done with the descriptor depends on it.
    const int status = fcntl(file.get(), F_GETFL);
    if (status < 0 || fcntl(file.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
        return OpenFailure{errno, reasonOf(errno)};
    }
    return file;
}

QString failureText(const QString& path, const QString& what, const QString& reason) {
    // A reason that already names the file says it all.
    return reason.startsWith(path) ? reason : QStringLiteral("%1 %2: %3").arg(path, what, reason);
}

// Someone else holds the lock that lockIn() was asked not to wait for.
struct Held {};

// Returns the locked descriptor, which the caller must hand to a JournalLock: closing it is what
// releases the lock, and so does the end of the process, so a crash leaves no stale lock behind. A
// lock file that is merely there means nothing. Held comes back only when `wait` is false. The
// lock belongs to this one opening of the file, so a second call for the same path in the same
// process waits, or gets Held, like anyone else's.
std::variant<int, Held, QString> lockIn(int folder, const QString& lockPath, bool wait) {
    auto opened = openInFolder(folder, lockPath, O_RDWR | O_CREAT);
    if (const auto* failure = std::get_if<OpenFailure>(&opened)) {
        return failureText(lockPath, QStringLiteral("cannot be locked"), failure->reason);
    }
    Descriptor& lock = std::get<Descriptor>(opened);
    while (flock(lock.get(), wait ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            return Held{};
        }
        // A signal during the wait only starts the wait again.
        if (errno != EINTR) {
            return failureText(lockPath, QStringLiteral("cannot be locked"), reasonOf(errno));
        }
    }
    // Released from the local owner, whose destructor would otherwise close the descriptor and
    // drop the lock on return.
    return lock.release();
}

QString homeFolder() {
    return QDir::homePath();
}

// Reads the file line by line without ever holding more than one line of at most `maxLine` bytes:
// a longer one is passed over as it streams by. Calls `use` with each line and its number, or with
// nothing for a line that was too long.
bool readLines(int fd, qsizetype maxLine,
               const std::function<void(const std::optional<QByteArray>&, qsizetype)>& use) {
    std::array<char, std::size_t{64} * 1024> buffer{};
    QByteArray line;
    bool tooLong = false;
    qsizetype number = 0;
    // Ends the current line and resets the state for the next. Lines too long are counted too, so
    // the numbers in warnings match those of the file.
    const auto finish = [&] {
        ++number;
        use(tooLong ? std::nullopt : std::optional<QByteArray>(line), number);
        line.clear();
        tooLong = false;
    };
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (got == 0) {
            break;
        }
        // A line may span several reads, so `line` outlives the buffer. If a read gives
        // "abc\ndef", the newline at 3 ends "abc" and `start` becomes 4; no newline follows, so
        // "def" is added to `line`, `start` becomes 8, past the 7 bytes read, and the next read
        // goes on with that line.
        qsizetype start = 0;
        while (start < got) {
            const auto* end = static_cast<const char*>(
                memchr(buffer.data() + start, '\n', static_cast<size_t>(got - start)));
            const qsizetype stop = end != nullptr ? end - buffer.data() : got;
            if (!tooLong) {
                // The limit does not count the newline, and a line of exactly `maxLine` bytes is
                // still accepted. Once over it, the memory is given back and the rest is skipped
                // up to the next newline.
                if (line.size() + (stop - start) > maxLine) {
                    tooLong = true;
                    line.clear();
                    line.squeeze();
                } else {
                    line.append(buffer.data() + start, stop - start);
                }
            }
            if (end != nullptr) {
                finish();
            }
            start = stop + 1;
        }
    }
    // The last line may lack its newline. A file that ends in one leaves nothing here, so no empty
    // line is reported after it.
    if (tooLong || !line.isEmpty()) {
        finish();
    }
    return true;
}

} // namespace

// Takes over the locked descriptor. A path is given only for a lock file that is to be deleted
// when the lock goes.
JournalLock::JournalLock(int descriptor, QByteArray removedPath)
    : m_descriptor(descriptor)
    , m_removedPath(std::move(removedPath)) {}

// The path moves along with the descriptor, so the object moved from neither closes nor deletes
// anything.
JournalLock::JournalLock(JournalLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
    , m_removedPath(std::exchange(other.m_removedPath, {})) {}

// After the swap, the lock held here before lives on in `other` and is released when that is
// destroyed.
JournalLock& JournalLock::operator=(JournalLock&& other) noexcept {
    std::swap(m_descriptor, other.m_descriptor);
    std::swap(m_removedPath, other.m_removedPath);
    return *this;
}

JournalLock::~JournalLock() {
    if (m_descriptor >= 0) {
        // Removed while still held: whoever opened it meanwhile locks a file nobody can find any
        // more, which only ever says that the batch is done.
        if (!m_removedPath.isEmpty()) {
            unlink(m_removedPath.constData());
        }
        close(m_descriptor);
    }
}

// The text says that nothing was changed, so this fits only a failure to append an intent, before
// the file is touched; a failed outcome comes too late for it.
files::FileError JournalFailure::stoppedChange() const {
    return {EIO, QStringLiteral("The journal that keeps every creation date replaced could not be "
                                "written, so nothing was changed: %1")
                     .arg(reason)};
}

JournalFile::JournalFile(QString path, qint64 compactAbove, qint64 keepBytes)
    : m_path(std::move(path))
    , m_compactAbove(compactAbove)
    , m_keepBytes(keepBytes) {}

JournalFile JournalFile::atDefaultLocation() {
    return JournalFile(defaultPath());
}

// With XDG_STATE_HOME set to /srv/state/ the journal is /srv/state/dalvane/journal.jsonl, the
// trailing slash being cleaned away; with it unset or set to "state", the journal goes under
// .local/state in the home folder.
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

std::optional<JournalFailure> JournalFile::append(const Record& record) const {
    return append(QList<Record>{record});
}

// Records given together share one lock and one flush, which is what makes journaling a run of
// changes cheap. A failure does not prove that nothing reached the file: some lines may have been
// written, or all of them without a confirmed flush.
std::optional<JournalFailure> JournalFile::append(const QList<Record>& records) const {
    if (records.isEmpty()) {
        return std::nullopt;
    }
    const QString folderPath = QFileInfo(m_path).absolutePath();
    if (auto failure = makeFolders(folderPath)) {
        return JournalFailure{*failure};
    }
    const auto openedFolder = openFolder(folderPath);
    if (const auto* failure = std::get_if<QString>(&openedFolder)) {
        return JournalFailure{*failure};
    }
    const Descriptor& folder = std::get<Descriptor>(openedFolder);
    // The lock is a separate file because compact() puts a new file in the journal's place: a lock
    // on the journal itself would stay with the old one. The journal is opened only after the lock
    // is held, so the lines go into the file that is current.
    const auto locked = lockIn(folder.get(), m_path + QStringLiteral(".lock"), true);
    if (const auto* failure = std::get_if<QString>(&locked)) {
        return JournalFailure{*failure};
    }
    const JournalLock lock(std::get<int>(locked));
    // Made here when it is not there yet, so that the folder is flushed only then.
    auto opened = openInFolder(folder.get(), m_path, O_RDWR | O_APPEND | O_CREAT | O_EXCL);
    const bool made = std::holds_alternative<Descriptor>(opened);
    // Usually the file is there already and the exclusive open fails. The second open does not
    // create, and its failure is the one reported, whatever stopped the first.
    if (!made) {
        opened = openInFolder(folder.get(), m_path, O_RDWR | O_APPEND);
    }
    if (const auto* failure = std::get_if<OpenFailure>(&opened)) {
        return JournalFailure{
            failureText(m_path, QStringLiteral("cannot be opened"), failure->reason)};
    }
    const Descriptor& file = std::get<Descriptor>(opened);
    QByteArray lines;
    for (const Record& record : records) {
        lines += toLine(record) + '\n';
    }
    // A line cut short by a crash gets its end here, or the first record would be joined to it.
    struct stat info {};
    if (fstat(file.get(), &info) != 0) {
        return JournalFailure{QStringLiteral("%1 cannot be read: %2").arg(m_path, reasonOf(errno))};
    }
    // If a crash left `{"a` as the last bytes, the lines are written with a newline in front: the
    // fragment becomes a bad line of its own, which read() skips with a warning, and the new
    // records stay whole.
    if (info.st_size > 0) {
        char last = '\n';
        if (pread(file.get(), &last, 1, info.st_size - 1) != 1) {
            return JournalFailure{
                QStringLiteral("%1 cannot be read: %2").arg(m_path, reasonOf(errno))};
        }
        if (last != '\n') {
            lines.prepend('\n');
        }
    }
    if (!writeAll(file.get(), lines) || fsync(file.get()) != 0) {
        return JournalFailure{
            QStringLiteral("%1 cannot be written: %2").arg(m_path, reasonOf(errno))};
    }
    // Flushing the file covers its contents, not its name in the folder, so a journal just made
    // needs the folder flushed as well.
    if (made && fsync(folder.get()) != 0) {
        return JournalFailure{QStringLiteral("the folder %1 cannot be flushed to disk: %2")
                                  .arg(folderPath, reasonOf(errno))};
    }
    // Runs only after the flush has succeeded, and with the journal's lock still held: a hook that
    // appended to the same journal would wait for itself for ever.
    if (m_afterFlush) {
        for (const Record& record : records) {
            m_afterFlush(record);
        }
    }
    return std::nullopt;
}

// Adds to `contents` and does not clear it. A journal not made yet is no failure and adds nothing;
// a line that cannot be used costs a warning, not the rest of the file. When reading fails part of
// the way, what was read before stays in `contents`.
std::optional<JournalFailure> JournalFile::read(JournalContents& contents) const {
    const QString folderPath = QFileInfo(m_path).absolutePath();
    const auto openedFolder = openFolder(folderPath);
    if (const auto* failure = std::get_if<QString>(&openedFolder)) {
        struct stat info {};
        // openFolder() gives back only a text, so the path is looked at again to learn whether the
        // folder is simply missing. A link or a file in its place is found by lstat() and stays a
        // failure.
        const std::optional<QByteArray> native = files::nativePath(folderPath);
        // No folder yet: no journal yet.
        if (native && lstat(native->constData(), &info) != 0 && errno == ENOENT) {
            return std::nullopt;
        }
        return JournalFailure{*failure};
    }
    const auto opened = openInFolder(std::get<Descriptor>(openedFolder).get(), m_path, O_RDONLY);
    if (const auto* failure = std::get_if<OpenFailure>(&opened)) {
        if (failure->code == ENOENT) {
            return std::nullopt;
        }
        return JournalFailure{
            failureText(m_path, QStringLiteral("cannot be read"), failure->reason)};
    }
    const bool read = readLines(
        std::get<Descriptor>(opened).get(), maxLineBytes,
        [this, &contents](const std::optional<QByteArray>& line, qsizetype number) {
            if (!line) {
                contents.warnings.append(
                    QStringLiteral("%1, line %2: longer than %3 KiB, not a journal record, skipped")
                        .arg(m_path)
                        .arg(number)
                        .arg(maxLineBytes >> 10));
                return;
            }
            // Blank lines are passed over without a warning.
            if (line->trimmed().isEmpty()) {
                return;
            }
            if (std::optional<Record> record = fromLine(*line)) {
                contents.records.append(std::move(*record));
            } else {
                contents.warnings.append(
                    QStringLiteral("%1, line %2: not a journal record, skipped")
                        .arg(m_path)
                        .arg(number));
            }
        });
    if (!read) {
        return JournalFailure{QStringLiteral("%1 cannot be read: %2").arg(m_path, reasonOf(errno))};
    }
    return std::nullopt;
}

// Rewrites the journal with only its newest batches once it has grown past `m_compactAbove`.
// Batches are kept or dropped whole, so an intent is not parted from its outcome. The new text
// goes to a temporary file that takes the journal's name in one step, so a crash leaves either the
// old journal or the new one, not a mixture.
std::optional<JournalFailure> JournalFile::compact() const {
    const QString folderPath = QFileInfo(m_path).absolutePath();
    const auto openedFolder = openFolder(folderPath);
    if (const auto* failure = std::get_if<QString>(&openedFolder)) {
        return JournalFailure{*failure};
    }
    const Descriptor& folder = std::get<Descriptor>(openedFolder);
    {
        // Looked at without the lock, so that the common case of a small journal costs no waiting.
        // A journal that cannot be opened or measured counts as nothing to do. The block closes
        // the descriptor before the lock is taken.
        const auto opened = openInFolder(folder.get(), m_path, O_RDONLY);
        struct stat info {};
        if (!std::holds_alternative<Descriptor>(opened) ||
            fstat(std::get<Descriptor>(opened).get(), &info) != 0 ||
            info.st_size <= m_compactAbove) {
            return std::nullopt;
        }
    }
    const auto locked = lockIn(folder.get(), m_path + QStringLiteral(".lock"), true);
    if (const auto* failure = std::get_if<QString>(&locked)) {
        return JournalFailure{*failure};
    }
    const JournalLock lock(std::get<int>(locked));
    JournalContents contents;
    // Works under the lock held here because read() takes none. Lines it skipped are not among the
    // records, so they are not carried into the new file.
    if (auto failure = read(contents)) {
        return failure;
    }
    // Batches by the bytes they take, newest first; a batch's place is that of its first record.
    QList<QString> newestFirst;
    // `lines` runs parallel to the records, so the same index gives the text of a record when the
    // kept ones are written out below.
    QHash<QString, qint64> bytes;
    QList<QByteArray> lines;
    for (const Record& record : std::as_const(contents.records)) {
        lines.append(toLine(record) + '\n');
        const QString& batch = batchIdOf(record);
        // Asked before the size is added, since bytes[batch] makes the entry.
        if (!bytes.contains(batch)) {
            newestFirst.prepend(batch);
        }
        bytes[batch] += lines.constLast().size();
    }
    QSet<QString> kept;
    qint64 total = 0;
    for (const QString& batch : std::as_const(newestFirst)) {
        // The newest batch is kept whatever its size. With 100 bytes to keep and batches of 60, 50
        // and 10, newest first, the 60 is kept, the 50 would make 110 and ends the loop, and the
        // 10 goes too although it would fit: what stays is an unbroken stretch of the newest
        // batches.
        if (!kept.isEmpty() && total + bytes.value(batch) > m_keepBytes) {
            break;
        }
        kept.insert(batch);
        total += bytes.value(batch);
    }

    // A name of its own that nothing else has: O_EXCL refuses whatever already has it, a link
    // included.
    const QString name = QFileInfo(m_path).fileName();
    QString temporary;
    QByteArray temporaryName;
    Descriptor file;
    // Only a name already taken is worth another try with a new random number; other errors would
    // come back. A failed open leaves nothing to close in the assignment, so errno is still that
    // of openat() when it is checked.
    for (int attempt = 0; attempt < 16 && !file.isOpen(); ++attempt) {
        temporary = QStringLiteral("%1/.%2.%3")
                        .arg(folderPath, name,
                             QString::number(QRandomGenerator::global()->generate64(), 16));
        temporaryName = QFile::encodeName(QFileInfo(temporary).fileName());
        file = Descriptor(openat(folder.get(), temporaryName.constData(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 S_IRUSR | S_IWUSR));
        if (!file.isOpen() && errno != EEXIST) {
            break;
        }
    }
    if (!file.isOpen()) {
        return JournalFailure{
            QStringLiteral("%1 cannot be made: %2").arg(temporary, reasonOf(errno))};
    }
    QByteArray text;
    // Goes through the records in file order, not by batch, so batches whose records are
    // interleaved keep their order.
    for (qsizetype i = 0; i < contents.records.size(); ++i) {
        if (kept.contains(batchIdOf(contents.records.at(i)))) {
            text += lines.at(i);
        }
    }
    const QByteArray journalName = QFile::encodeName(name);
    // The contents are flushed before the rename; the other way round, a crash could leave the
    // journal's name on a file whose data never reached the disk. Both names are in one folder, so
    // the rename replaces the journal in a single step.
    if (!writeAll(file.get(), text) || fsync(file.get()) != 0 ||
        renameat(folder.get(), temporaryName.constData(), folder.get(), journalName.constData()) !=
            0) {
        // The message is built before unlinkat(), which could overwrite errno.
        const JournalFailure failure{
            QStringLiteral("%1 cannot replace the journal: %2").arg(temporary, reasonOf(errno))};
        unlinkat(folder.get(), temporaryName.constData(), 0);
        return failure;
    }
    // Makes the rename itself last. On failure here the new journal is already in place, so there
    // is no temporary file to remove.
    if (fsync(folder.get()) != 0) {
        return JournalFailure{QStringLiteral("the folder of %1 cannot be flushed to disk: %2")
                                  .arg(m_path, reasonOf(errno))};
    }
    return std::nullopt;
}

// Waits until no other undo holds the lock. Its file differs from the one append() locks, so the
// holder can journal its own changes, and it is left in place on release: if it were deleted, a
// waiter could get the lock on the deleted file while a newcomer locked a new one.
std::variant<JournalLock, JournalFailure> JournalFile::lockForUndo() const {
    const QString folderPath = QFileInfo(m_path).absolutePath();
    if (auto failure = makeFolders(folderPath)) {
        return JournalFailure{*failure};
    }
    const auto openedFolder = openFolder(folderPath);
    if (const auto* failure = std::get_if<QString>(&openedFolder)) {
        return JournalFailure{*failure};
    }
    const auto locked = lockIn(std::get<Descriptor>(openedFolder).get(),
                               m_path + QStringLiteral(".undo.lock"), true);
    if (const auto* failure = std::get_if<QString>(&locked)) {
        return JournalFailure{*failure};
    }
    return JournalLock(std::get<int>(locked));
}

// Does not wait: a lock that is held means the batch is still running, and the caller gets
// BatchInProgress at once. The lock file is made if missing, so a batch nobody holds is simply
// locked here.
std::variant<JournalLock, BatchInProgress, JournalFailure>
JournalFile::lockBatch(const QString& batchId) const {
    // Batch ids travel through the channel; one that could name another file is refused here too.
    if (!core::isBatchId(batchId)) {
        return JournalFailure{QStringLiteral("%1 is not a batch's name").arg(batchId)};
    }
    const QString folderPath = QFileInfo(m_path).absolutePath();
    if (auto failure = makeFolders(folderPath)) {
        return JournalFailure{*failure};
    }
    const auto openedFolder = openFolder(folderPath);
    if (const auto* failure = std::get_if<QString>(&openedFolder)) {
        return JournalFailure{*failure};
    }
    const QString lockPath = QStringLiteral("%1.batch-%2.lock").arg(m_path, batchId);
    const auto locked = lockIn(std::get<Descriptor>(openedFolder).get(), lockPath, false);
    if (std::holds_alternative<Held>(locked)) {
        return BatchInProgress{};
    }
    if (const auto* failure = std::get_if<QString>(&locked)) {
        return JournalFailure{*failure};
    }
    // Each batch has a lock file of its own, so the path goes along to have it deleted on release;
    // otherwise one file for each batch would pile up beside the journal.
    return JournalLock(std::get<int>(locked), QFile::encodeName(lockPath));
}

} // namespace dalvane::host::journal
