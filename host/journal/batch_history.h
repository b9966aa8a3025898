#pragma once

#include "host/journal/journal_record.h"

#include <QList>
#include <QString>
#include <optional>

namespace dalvane::host::journal {

// One change of a batch: the intent, and its outcome when the program lived to write it.
struct JournaledChange {
    Intent intent;
    std::optional<Outcome> outcome;
    // Put back, or found already back, by a later undo that has not itself been undone.
    bool back = false;

    // Begun and never reported: the program stopped between the intent and the outcome.
    bool isInterrupted() const { return !outcome.has_value(); }
    // Changed the file, or may have.
    bool mayHaveChanged() const { return !outcome || outcome->written; }
    // What an undo of it has left to do.
    bool needsUndo() const { return mayHaveChanged() && !back; }
};

struct Batch {
    QString id;
    // The batch this one undid; empty for an ordinary batch.
    QString undoOf;
    QDateTime startedAt;
    QList<JournaledChange> changes;
    // How far the batch moved the recording moments it wrote; nothing when it moved none.
    std::optional<core::ClockShift> shift = std::nullopt;

    int changedCount() const;
    int interruptedCount() const;
    // Of the changes that changed a file or may have, those that are back.
    int undoneCount() const;
    // Every change that changed a file or may have is back.
    bool isUndone() const;
    // Some change is still to be undone.
    bool needsUndo() const;
};

// The journal's records as batches, in the order each batch began. An outcome without its intent
// is passed over. A change is back when a later undo batch put its old date back or found it back
// (matched by the id of the change, or by the path in lines from before undos named it), and
// that undo's own change has not been undone since.
QList<Batch> batchesOf(const QList<Record>& records);

} // namespace dalvane::host::journal
