#pragma once

#include "host/journal/journal_file.h"
#include "host/journal/journal_record.h"
#include "host/journal/pinned_change.h"
#include "platform/files/regular_file.h"

#include <QList>
#include <QString>
#include <deque>
#include <optional>

namespace dalvane::host::journal {

// A batch's plan, journaled a run at a time so that the disk is flushed once per run rather than
// twice per file: each file of the run is opened and its old date read, and all the run's intents
// are flushed together before the first of its files is written. Outcomes are kept until the next
// run's intents, or the end of the plan, and flushed with them. A crash at any point leaves intents
// on disk for every file that may have been written, which is all that undo needs.
//
// A run is as long as the files that may be held open at once allow, half the process's limit.
class ChangeRun {
public:
    explicit ChangeRun(const JournalFile& journal);
    ChangeRun(const ChangeRun&) = delete;
    ChangeRun& operator=(const ChangeRun&) = delete;
    // Finishes the plan.
    ~ChangeRun();

    // Finishes the plan before, then journals the first run of this one. A file that cannot be
    // opened, or is no longer the one read, is left out: its change, made alone, says why.
    void plan(const QString& batchId, const QList<PlannedWrite>& writes);

    // The change of the plan for this write, when the plan has it for this batch with this date and
    // identity, journaling its run when the batch reaches it. Nothing otherwise, or when the
    // journal could not be written: the change is then made alone.
    std::optional<PinnedChange> take(const QString& batchId, const PlannedWrite& write);

    // The outcome of a change taken from the plan, flushed with the next run or at the end.
    void settle(Outcome outcome);

    // Flushes the outcomes kept, journals each change of the plan that was never begun as such,
    // and forgets the plan.
    void finish();

private:
    // Journals the run that starts at the plan's `first` write, with the outcomes kept so far.
    void journalRunFrom(qsizetype first);
    // Outcomes for the changes journaled and never begun, which are let go.
    QList<Record> dropPinned();

    const JournalFile& m_journal;
    qsizetype m_runLength;
    QString m_batchId;
    QList<PlannedWrite> m_writes;
    // The first write of the plan not journaled yet.
    qsizetype m_next = 0;
    // Held open in the plan's order; a file is let go once its change is taken, which is almost
    // always the first one held.
    std::deque<PinnedChange> m_pinned;
    QList<Record> m_settled;
};

} // namespace dalvane::host::journal
