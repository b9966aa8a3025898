#pragma once

#include "host/journal/journal_file.h"
#include "host/journal/pinned_change.h"
#include "platform/files/creation_date.h"
#include "platform/files/regular_file.h"

#include <QString>
#include <optional>

namespace dalvane::host::journal {

// The dates a change writes: the creation date, the modification time, or both.
struct NewDates {
    std::optional<time::CreationTime> creationDate;
    std::optional<time::CreationTime> modificationTime;
};

// Why each date a change was to write was not written; nothing for a date that was, or that was not
// to be written.
struct DateFailures {
    std::optional<files::FileError> creationDate;
    std::optional<files::FileError> modificationTime;
};

// Sets the creation date of the open `file`, known to the user as `path`, with its record in the
// journal: the identity of the very file written, the date it had and the one to be written are
// on disk before the file is touched, and the outcome after the write and its read-back. All of it
// goes through the file's one descriptor, so whatever the path names meanwhile is never touched.
// A journal that cannot be written stops the change before anything is written, and so does a file
// that another program wrote or touched since it was opened.
std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const files::RegularFile& file, const QString& path,
                   const time::CreationTime& newTime, const ChangeOf& of);

// The same for the file the path names, opened once. With `expected`, a file that is no longer the
// one read is refused before anything is journaled.
std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const QString& path,
                   const time::CreationTime& newTime, const QString& batchId,
                   const QString& undoOf = {},
                   const std::optional<files::FileIdentity>& expected = {});

// Makes a change taken from its batch's plan, whose intent is already on disk, through the file
// held open since. The date the intent says the file had is checked first: a date changed meanwhile
// is journaled anew, with its own flush, before the write. `outcome` is set to what the caller
// keeps for its run's flush: the change's outcome, or, for an intent journaled anew, that the
// planned one was never begun.
std::optional<files::FileError> changePinned(const JournalFile& journal, const PinnedChange& change,
                                             Outcome& outcome);
// The same for both dates, each reported on its own: one that fails leaves the other standing. The
// modification time is written before the creation date, through the same descriptor, with the
// access time left as it is, and only where the user may set it: otherwise it fails with the
// reason before anything is journaled. The time it had is journaled to the nanosecond. Like every
// write here, none is made to a file that is no longer as it was opened.
DateFailures changeDates(const JournalFile& journal, const files::RegularFile& file,
                         const QString& path, const NewDates& dates, const ChangeOf& of);

// The same for the file the path names, opened once, refusing a file that is no longer `expected`.
DateFailures changeDates(const JournalFile& journal, const QString& path, const NewDates& dates,
                         const QString& batchId,
                         const std::optional<files::FileIdentity>& expected = {});

// Journals that the open `file` already has the creation date `current` that an undo meant to put
// back (nothing for a change that set the modification time alone, which the file has back too): a
// change that wrote nothing, so that its batch counts the file as back.
std::optional<JournalFailure> recordAlreadyBack(const JournalFile& journal,
                                                const files::RegularFile& file, const QString& path,
                                                const std::optional<time::CreationTime>& current,
                                                const ChangeOf& of);

} // namespace dalvane::host::journal
