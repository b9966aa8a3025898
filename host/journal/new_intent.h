#pragma once

#include "host/journal/journal_record.h"
#include "host/journal/pinned_change.h"
#include "platform/files/regular_file.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace dalvane::host::journal {

// The intent of a change of the open `file`, with a new id, stamped now: with the file's share
// attribute, to the byte, where its creation date is kept there.
Intent newIntent(const files::RegularFile& file, const QString& path,
                 const std::optional<time::CreationTime>& before, const time::CreationTime& after,
                 const ChangeOf& of);

// The open file's user.DOSATTRIB, to the byte, where it holds the creation date SMB clients see and
// Dalvane can decode it: what a change journals so that its undo puts back the very blob it
// replaced. Nothing for every other file.
std::optional<QByteArray> journaledShareAttribute(const files::RegularFile& file);

} // namespace dalvane::host::journal
