#pragma once

#include "core/clock_shift.h"
#include "platform/files/file_identity.h"
#include "platform/time/creation_time.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace dalvane::host::journal {

// One range of a movie's header replaced in place: where it lies, the bytes it held and the bytes
// written over them, of the same length.
struct HeaderBytes {
    qint64 offset = 0;
    QByteArray before;
    QByteArray after;

    friend bool operator==(const HeaderBytes&, const HeaderBytes&) = default;
};

// Written and flushed before a creation date or modification time is written: enough to put the old
// date back.
struct Intent {
    // Pairs the intent with its outcome.
    QString id;
    QString batchId;
    // The batch this change undoes; empty for an ordinary change.
    QString undoOf;
    // For a change that undoes another, the id of that change's intent; empty otherwise.
    QString undoes;
    QDateTime at;
    QString path;
    // The file that was written, as the descriptor the write went through saw it. Its device
    // number holds only while the volume stays mounted; `volume` names the volume from one mount
    // to the next (empty in lines from before it was kept, and where the system does not tell).
    files::FileIdentity file;
    QString volume;
    // Nothing when the file had no creation date that could be read.
    std::optional<time::CreationTime> before;
    time::CreationTime after;
    // False for a change of the modification time alone, whose `after` means nothing: the
    // creation date is then left as it is.
    bool setsCreationDate = true;
    // The modification time to be written, for a change that writes it; the time it had is the
    // one in `file`, to the nanosecond.
    std::optional<time::CreationTime> modifiedAfter = std::nullopt;
    // For a file whose creation date is the one SMB clients see: its user.DOSATTRIB as it was, to
    // the byte, which an undo puts back. Nothing for every other file, and in lines from before it
    // was kept.
    std::optional<QByteArray> shareAttribute = std::nullopt;
    // For a change of the dates in the movie's header: every range it replaces, with the bytes it
    // held, which an undo puts back while the range still holds the bytes written. Such a change
    // sets no creation date, and puts back the modification time the file had (the one in `file`)
    // after its write. Empty for every other change, and in lines from before it was kept.
    QList<HeaderBytes> headerBytes = {};
};

// Written after the write and its read-back. An undo that finds a file already back journals an
// outcome that did not write and read back the date it meant to put back.
struct Outcome {
    QString id;
    QString batchId;
    QDateTime at;
    bool written = false;
    // The creation date read back; nothing when it could not be read.
    std::optional<time::CreationTime> readBack;
    // Why the write failed; empty when it did not.
    QString failure;
    // False for a change journaled with its batch's plan and never begun: the batch ended, or
    // went on without it, before its turn. Nothing was written; the change is no part of the batch.
    bool begun = true;
    // For a change that writes the modification time: the one read back (nothing when it could not
    // be read), and why its write failed (empty when it did not). `written` says whether either
    // date was.
    std::optional<time::CreationTime> modifiedReadBack = std::nullopt;
    QString modifiedFailure{};
};

// What a batch holds for all its changes, written before the first of them: how far it moved the
// recording moments it wrote. Only a batch that moved them has one; lines from before it was kept
// have none.
struct BatchNote {
    QString batchId;
    QDateTime at;
    core::ClockShift shift;
};

using Record = std::variant<Intent, Outcome, BatchNote>;

// One line of the journal, without its line break: a JSON object.
QByteArray toLine(const Record& record);
// Nothing for a line that is not a complete record (cut short by a crash, or edited by hand).
std::optional<Record> fromLine(const QByteArray& line);

const QString& batchIdOf(const Record& record);

} // namespace dalvane::host::journal
