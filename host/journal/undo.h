#pragma once

#include "core/messages.h"
#include "host/journal/journal_file.h"

#include <QString>
#include <variant>

namespace dalvane::host::journal {

// The report is the one the channel carries.
using core::UndoneFile;
using core::UndoReport;

// Why nothing could be undone: no such batch, nothing to undo, or an unreadable journal.
struct UndoFailure {
    QString reason;
};

// Puts back the creation dates that the batch `batchId` (or, when it is empty, the newest ordinary
// batch with a change still to undo) replaced and that are not back yet, newest change first, as
// the batch `undoBatchId`, journaled like any other. A file is restored only while it is still the
// file that was changed (same volume, inode, size and modification time) and still has the date
// the batch wrote; a file found with its old date again is journaled as back; every other file is
// reported and left alone. Undos take turns: one waits until the other is done.
std::variant<UndoReport, UndoFailure> undoBatch(const JournalFile& journal, const QString& batchId,
                                                const QString& undoBatchId);

} // namespace dalvane::host::journal
