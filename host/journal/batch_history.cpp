#include "host/journal/batch_history.h"

#include <QHash>
#include <QSet>
#include <ranges>

namespace dalvane::host::journal {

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

QList<Batch> batchesOf(const QList<Record>& records) {
    QList<Batch> batches;
    QHash<QString, qsizetype> batchIndex;
    // Intent id -> (batch index, change index).
    QHash<QString, std::pair<qsizetype, qsizetype>> changeIndex;
    for (const Record& record : records) {
        if (const auto* intent = std::get_if<Intent>(&record)) {
            auto found = batchIndex.constFind(intent->batchId);
            if (found == batchIndex.constEnd()) {
                found = batchIndex.insert(intent->batchId, batches.size());
                batches.append(Batch{intent->batchId, intent->undoOf, intent->at, {}, false});
            }
            Batch& batch = batches[*found];
            changeIndex.insert(intent->id, {*found, batch.changes.size()});
            batch.changes.append(JournaledChange{*intent, std::nullopt});
        } else {
            const auto& outcome = std::get<Outcome>(record);
            const auto found = changeIndex.constFind(outcome.id);
            if (found != changeIndex.constEnd()) {
                batches[found->first].changes[found->second].outcome = outcome;
            }
        }
    }
    // An undo comes after the batch it undid, so walking backwards settles every undo before the
    // batch it names; an undo that was itself undone no longer counts.
    QSet<QString> undoneIds;
    for (Batch& batch : std::views::reverse(batches)) {
        batch.undone = undoneIds.contains(batch.id);
        if (!batch.undone && !batch.undoOf.isEmpty() && batch.mayHaveChanged()) {
            undoneIds.insert(batch.undoOf);
        }
    }
    return batches;
}

} // namespace dalvane::host::journal
