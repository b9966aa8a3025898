#pragma once

#include "core/messages.h"
#include "host/journal/journal_file.h"
#include "host/journal/journal_record.h"
#include "host/journal/pinned_change.h"
#include "platform/files/regular_file.h"

#include <QByteArray>
#include <optional>

namespace dalvane::host::journal {

// Undoes the change `intent` of a share's attribute by putting back the blob it replaced, to the
// byte, journaled as the change `of` like any other, with the modification time `modifiedBack`
// when that is to go back too. Only while the file still holds the very blob the change wrote:
// nothing otherwise (a blob the server has rewritten since, with other attributes), and for a
// change of any other file; the caller then puts the date back as for any file.
std::optional<core::UndoneFile>
undoShareAttributeChange(const JournalFile& journal, const Intent& intent,
                         const files::RegularFile& file,
                         const std::optional<time::CreationTime>& modifiedBack, const ChangeOf& of);

} // namespace dalvane::host::journal
