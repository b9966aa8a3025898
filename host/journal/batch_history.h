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

    // Begun and never reported: the program stopped between the intent and the outcome.
    bool isInterrupted() const { return !outcome.has_value(); }
};

struct Batch {
    QString id;
    // The batch this one undid; empty for an ordinary batch.
    QString undoOf;
    QDateTime startedAt;
    QList<JournaledChange> changes;
    // Undone by a later batch that is not itself undone.
    bool undone = false;

    int changedCount() const;
    int interruptedCount() const;
    // Changed something, or may have.
    bool mayHaveChanged() const { return changedCount() + interruptedCount() > 0; }
};

// The journal's records as batches, in the order each batch began. An outcome without its intent
// is passed over.
QList<Batch> batchesOf(const QList<Record>& records);

} // namespace dalvane::host::journal
