#pragma once

#include "platform/time/creation_time.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <variant>

namespace dalvane::host::journal {

// What tells the file a change was made to from whatever has its name later: the device and inode
// it lives on, and its size and modification time when it was changed.
struct FileState {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    time::CreationTime modified;

    // The state of the file the path names now (a symbolic link is followed, like the write does);
    // nothing, with errno set, when it cannot be reached.
    static std::optional<FileState> of(const QString& path);

    bool isSameFileAs(const FileState& other) const {
        return device == other.device && inode == other.inode;
    }
};

// Written and flushed before a creation date is written: enough to put the old date back.
struct Intent {
    // Pairs the intent with its outcome.
    QString id;
    QString batchId;
    // The batch this change undoes; empty for an ordinary change.
    QString undoOf;
    QDateTime at;
    QString path;
    FileState file;
    // Nothing when the file had no creation date that could be read.
    std::optional<time::CreationTime> before;
    time::CreationTime after;
};

// Written after the write and its read-back.
struct Outcome {
    QString id;
    QString batchId;
    QDateTime at;
    bool written = false;
    // The creation date read back; nothing when it could not be read.
    std::optional<time::CreationTime> readBack;
    // Why the write failed; empty when it did not.
    QString failure;
};

using Record = std::variant<Intent, Outcome>;

// One line of the journal, without its line break: a JSON object.
QByteArray toLine(const Record& record);
// Nothing for a line that is not a complete record (cut short by a crash, or edited by hand).
std::optional<Record> fromLine(const QByteArray& line);

const QString& batchIdOf(const Record& record);

} // namespace dalvane::host::journal
