#pragma once

#include "host/journal/journal_record.h"
#include "platform/files/file_errors.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace dalvane::host::journal {

struct JournalContents {
    QList<Record> records;
    // One per line that could not be read; the line is skipped and the rest still serves.
    QStringList warnings;
};

// A lock file beside the journal, held with flock() while the object lives; a batch's lock file is
// removed as it is let go.
class JournalLock {
public:
    JournalLock(JournalLock&& other) noexcept;
    JournalLock& operator=(JournalLock&& other) noexcept;
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;
    ~JournalLock();

private:
    friend class JournalFile;
    explicit JournalLock(int descriptor, QByteArray removedPath = {});

    int m_descriptor = -1;
    QByteArray m_removedPath;
};

// Another run holds the batch's lock: its changes are still being made.
struct BatchInProgress {};

// Why the journal could not be read, written or locked: what the user is told. A call that returns
// std::optional<JournalFailure> went through when it returns nothing.
struct JournalFailure {
    QString reason;

    // Why a change was not made when this failure stopped it, in a user's words.
    files::FileError stoppedChange() const;
};

// The journal of creation dates replaced: one JSON object per line, appended and flushed to disk
// before the change it records goes ahead. Processes that share it (the window and dalvane-cli)
// take turns through a lock file beside it.
//
// It lives in the user's state folder: $XDG_STATE_HOME/dalvane/journal.jsonl, by default
// ~/.local/state/dalvane/journal.jsonl; on macOS ~/Library/Application Support/Dalvane/. Nothing
// on that path is trusted: the folder is made private to the user and refused when it is a link or
// belongs to someone else, and every file in it is opened through the folder without following a
// link and without blocking, and refused when it is not a regular file.
class JournalFile {
public:
    // Past `compactAbove` bytes, compact() rewrites the journal with the newest whole batches that
    // fit in `keepBytes` (the newest one always).
    static constexpr qint64 defaultCompactAbove = qint64{8} << 20;
    static constexpr qint64 defaultKeepBytes = qint64{4} << 20;
    // A record is a few hundred bytes; a longer line is damage or mischief, skipped unread.
    static constexpr qsizetype maxLineBytes = qsizetype{64} << 10;

    explicit JournalFile(QString path, qint64 compactAbove = defaultCompactAbove,
                         qint64 keepBytes = defaultKeepBytes);
    static JournalFile atDefaultLocation();
    static QString defaultPath();

    const QString& path() const { return m_path; }

    // Appends one line and flushes it, and the folder when the file was new, to disk. Nothing
    // appended and the reason returned when that cannot be done.
    std::optional<JournalFailure> append(const Record& record) const;
    // The same for several lines, written together and flushed once: a batch's changes are
    // journaled a run at a time, and one flush costs as much as one line's.
    std::optional<JournalFailure> append(const QList<Record>& records) const;

    // A journal that does not exist yet reads as empty; one that cannot be read is the reason.
    std::optional<JournalFailure> read(JournalContents& contents) const;

    // Rewrites the journal without its oldest batches when it has grown past `compactAbove`: a new
    // file is made beside it, written, flushed and renamed over it, so a crash leaves one or the
    // other. Lines that cannot be read are not kept.
    std::optional<JournalFailure> compact() const;

    // Held by one undo from its reading of the journal to its last record, so that two undos of
    // one batch take turns and the second sees what the first did.
    std::variant<JournalLock, JournalFailure> lockForUndo() const;

    // Held by the run that changes the batch `batchId` from before its first record to its last
    // write, and by an undo of it while it puts the batch back: neither waits for the other, so an
    // undo never takes a batch whose changes are still being made, and nothing of a batch is
    // written once an undo has taken it.
    std::variant<JournalLock, BatchInProgress, JournalFailure>
    lockBatch(const QString& batchId) const;

    // Called with each record once it is on disk, before append() returns: the moment between a
    // change being journaled and being made.
    void setAfterFlush(std::function<void(const Record&)> afterFlush) {
        m_afterFlush = std::move(afterFlush);
    }

private:
    QString m_path;
    qint64 m_compactAbove;
    qint64 m_keepBytes;
    std::function<void(const Record&)> m_afterFlush;
};

} // namespace dalvane::host::journal
