#pragma once

#include "host/journal/journal_file.h"
#include "platform/files/creation_date.h"

#include <QString>
#include <optional>

namespace dalvane::host::journal {

// Sets a file's creation date with its record in the journal: the file's identity, the date it had
// and the one to be written are on disk before the file is touched, and the outcome after the write
// and its read-back. A journal that cannot be written stops the change before anything is written.
// `undoOf` names the batch a change undoes. With `expected`, a file that is no longer the one read
// is refused at the write, through the descriptor the write uses.
std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const QString& path,
                   const time::CreationTime& newTime, const QString& batchId,
                   const QString& undoOf = {},
                   const std::optional<files::FileIdentity>& expected = {});

} // namespace dalvane::host::journal
