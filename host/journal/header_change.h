#pragma once

#include "core/messages.h"
#include "host/journal/journal_file.h"
#include "host/journal/journal_record.h"
#include "host/journal/journaled_change.h"
#include "platform/files/regular_file.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace dalvane::host::journal {

// What writing a moment into a movie's header came to.
struct HeaderChange {
    // Why it was not written, in a user's words; nothing when it was, or held the moment already.
    std::optional<files::FileError> failure;
    // Whether bytes of the movie were written (and read back).
    bool written = false;
    // One sentence for each date text left as it is.
    QStringList textsLeft;
};

// Writes `moment` into the header of the open movie `file`, known to the user as `path`: the
// creation time of its movie, track and media headers, and its date texts that can hold it in their
// own form, in place. A header that cannot be found or is compressed, a moment the header cannot
// hold, and a file whose modification time cannot be put back afterwards are refused before
// anything is journaled. The ranges, their old bytes and the file's identity are journaled and
// flushed before the write; the bytes are flushed to the disk and read back; the modification time
// the file had is put back. A header that already holds the moment is left alone, unjournaled.
HeaderChange changeMovieHeader(const JournalFile& journal, const files::RegularFile& file,
                               const QString& path, const QDateTime& moment, const ChangeOf& of);

// Undoes the header change `intent` of the open `file`, which is the file the change wrote (same
// volume, inode and size): the old bytes go back to every range that still holds the bytes written,
// as the change `of`, and the file gets back the modification time it had before the change. A
// range that holds anything else refuses the whole undo, with the reason; a header found with all
// its old bytes is journaled as back.
core::UndoneFile undoMovieHeaderChange(const JournalFile& journal, const Intent& intent,
                                       const files::RegularFile& file, const ChangeOf& of);

} // namespace dalvane::host::journal
