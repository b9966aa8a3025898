#pragma once

#include "host/journal/journal_record.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace dalvane::host::journal {

struct JournalContents {
    QList<Record> records;
    // One per line that could not be read; the line is skipped and the rest still serves.
    QStringList warnings;
};

// The journal of creation dates replaced: one JSON object per line, appended and flushed to disk
// before the change it records goes ahead. Processes that share it (the window and dalvane-cli)
// take turns through a lock file beside it.
//
// It lives in the user's state folder: $XDG_STATE_HOME/dalvane/journal.jsonl, by default
// ~/.local/state/dalvane/journal.jsonl; on macOS ~/Library/Application Support/Dalvane/.
class JournalFile {
public:
    // Past `compactAbove` bytes, compact() rewrites the journal with the newest whole batches that
    // fit in `keepBytes` (the newest one always).
    static constexpr qint64 defaultCompactAbove = qint64{8} << 20;
    static constexpr qint64 defaultKeepBytes = qint64{4} << 20;

    explicit JournalFile(QString path, qint64 compactAbove = defaultCompactAbove,
                         qint64 keepBytes = defaultKeepBytes);
    static JournalFile atDefaultLocation();
    static QString defaultPath();

    const QString& path() const { return m_path; }

    // Appends one line and flushes it, and the folder when the file was new, to disk. Nothing
    // appended and the reason returned when that cannot be done.
    std::optional<QString> append(const Record& record) const;

    // A journal that does not exist yet reads as empty; one that cannot be read is the reason.
    std::optional<QString> read(JournalContents& contents) const;

    // Rewrites the journal without its oldest batches when it has grown past `compactAbove`: a new
    // file is written beside it, flushed and renamed over it, so a crash leaves one or the other.
    // Lines that cannot be read are not kept.
    std::optional<QString> compact() const;

private:
    QString m_path;
    qint64 m_compactAbove;
    qint64 m_keepBytes;
};

} // namespace dalvane::host::journal
