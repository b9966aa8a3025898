#include "host/journal/batch_history.h"

#include <QHash>
#include <ranges>

namespace dalvane::host::journal {

namespace {

// A change of an undo batch, and the dates it left its file with.
struct Restoration {
    QString undoes;
    QString path;
    // The creation date read back after it: nothing when the one it meant to put back is not what
    // was read, or none could be read.
    std::optional<time::CreationTime> creationDate;
    // The modification time it wrote and read back, or for an undo that did not write one, the time
    // the file had as it began; nothing when the one it meant to put back was not kept.
    std::optional<time::CreationTime> modificationTime;
    // Whether it left the movie's header as it was before the change it undoes: it wrote the old
    // bytes back and read them back, or found them back.
    bool headerBack = false;
};

Restoration restorationBy(const JournaledChange& change) {
    const Intent& intent = change.intent;
    const Outcome& outcome = *change.outcome;
    Restoration restoration{intent.undoes, intent.path, std::nullopt, std::nullopt,
                            outcome.failure.isEmpty()};
    if (!intent.setsCreationDate || outcome.readBack == intent.after) {
        restoration.creationDate = outcome.readBack;
    }
    if (!intent.modifiedAfter) {
        restoration.modificationTime = time::CreationTime::fromNanoseconds(intent.file.modifiedNs);
    } else if (outcome.modifiedReadBack == intent.modifiedAfter) {
        restoration.modificationTime = intent.modifiedAfter;
    }
    return restoration;
}

// Whether the undo change left the file with every date the change had replaced.
bool restores(const Restoration& restoration, const Intent& intent) {
    const bool sameChange = restoration.undoes.isEmpty() ? restoration.path == intent.path
                                                         : restoration.undoes == intent.id;
    const bool creationBack =
        !intent.setsCreationDate ||
        (restoration.creationDate && intent.before == restoration.creationDate);
    const bool modifiedBack =
        !intent.modifiedAfter ||
        restoration.modificationTime == time::CreationTime::fromNanoseconds(intent.file.modifiedNs);
    const bool headerBack = intent.headerBytes.isEmpty() || restoration.headerBack;
    return sameChange && creationBack && modifiedBack && headerBack;
}

} // namespace

int Batch::changedCount() const {
    int count = 0;
    for (const JournaledChange& change : changes) {
        count += change.outcome && change.outcome->written ? 1 : 0;
    }
    return count;
}

int Batch::interruptedCount() const {
    int count = 0;
    for (const JournaledChange& change : changes) {
        count += change.isInterrupted() ? 1 : 0;
    }
    return count;
}

int Batch::undoneCount() const {
    int count = 0;
    for (const JournaledChange& change : changes) {
        count += change.mayHaveChanged() && change.back ? 1 : 0;
    }
    return count;
}

bool Batch::isUndone() const {
    return undoneCount() > 0 && !needsUndo();
}

bool Batch::needsUndo() const {
    return std::ranges::any_of(changes, &JournaledChange::needsUndo);
}

QList<Batch> batchesOf(const QList<Record>& records) {
    QList<Batch> batches;
    QHash<QString, qsizetype> batchIndex;
    // Intent id -> (batch index, change index).
    QHash<QString, std::pair<qsizetype, qsizetype>> changeIndex;
    // A note comes before its batch's first change.
    QHash<QString, core::ClockShift> shifts;
    for (const Record& record : records) {
        if (const auto* note = std::get_if<BatchNote>(&record)) {
            shifts.insert(note->batchId, note->shift);
            continue;
        }
        if (const auto* intent = std::get_if<Intent>(&record)) {
            auto found = batchIndex.constFind(intent->batchId);
            if (found == batchIndex.constEnd()) {
                found = batchIndex.insert(intent->batchId, batches.size());
                batches.append(Batch{intent->batchId,
                                     intent->undoOf,
                                     intent->at,
                                     {},
                                     shifts.contains(intent->batchId)
                                         ? std::optional(shifts.value(intent->batchId))
                                         : std::nullopt});
            }
            Batch& batch = batches[*found];
            changeIndex.insert(intent->id, {*found, batch.changes.size()});
            batch.changes.append(JournaledChange{*intent, std::nullopt, false});
        } else {
            const auto& outcome = std::get<Outcome>(record);
            const auto found = changeIndex.constFind(outcome.id);
            if (found != changeIndex.constEnd()) {
                batches[found->first].changes[found->second].outcome = outcome;
            }
        }
    }
    // A change journaled with its batch's plan and never begun is no part of the batch; a batch
    // that began none of its changes is none at all.
    for (Batch& batch : batches) {
        batch.changes.removeIf(
            [](const JournaledChange& change) { return change.outcome && !change.outcome->begun; });
    }
    batches.removeIf([](const Batch& batch) { return batch.changes.isEmpty(); });
    // An undo comes after the batch it undid, so walking backwards settles every undo before the
    // batch it names; a restoration that was itself undone no longer counts.
    QHash<QString, QList<Restoration>> restorationsOf;
    for (qsizetype index = batches.size() - 1; index >= 0; --index) {
        Batch& batch = batches[index];
        const QList<Restoration> restorations = restorationsOf.take(batch.id);
        for (JournaledChange& change : batch.changes) {
            change.back = std::ranges::any_of(restorations, [&change](const Restoration& r) {
                return restores(r, change.intent);
            });
        }
        if (batch.undoOf.isEmpty()) {
            continue;
        }
        for (const JournaledChange& change : std::as_const(batch.changes)) {
            if (!change.back && change.outcome) {
                restorationsOf[batch.undoOf].append(restorationBy(change));
            }
        }
    }
    return batches;
}

} // namespace dalvane::host::journal
