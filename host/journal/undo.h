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
// batch that changed something and is not undone) replaced, newest change first, as the batch
// `undoBatchId`, journaled like any other. A file is restored only while it is still the file that
// was changed (same device, inode and size) and still has the date the batch wrote; every other
// file is reported and left alone.
std::variant<UndoReport, UndoFailure> undoBatch(const JournalFile& journal, const QString& batchId,
                                                const QString& undoBatchId);

} // namespace dalvane::host::journal
