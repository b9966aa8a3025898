/*
 * Rewrites the date bytes of a movie's header in place, and puts them back on undo, with a journal
 * record on either side of the write. Both public functions first settle whether the write is
 * possible, then hand a list of byte ranges to writeJournaled(), which journals, writes and
 * restores the modification time. An undo is journaled as a header change of its own with old and
 * new bytes exchanged, so it can be undone in turn. Refusals come before the intent is appended,
 * so a refused change leaves neither a record nor a changed byte.
 */
#include "host/journal/header_change.h"

#include "host/journal/new_intent.h"
#include "platform/files/creation_date.h"
#include "platform/files/file_errors.h"
#include "platform/files/in_place_bytes.h"
#include "platform/files/modification_time.h"
#include "platform/media/movie_header_dates.h"

#include <cerrno>

namespace dalvane::host::journal {

namespace {

using Result = core::UndoneFile::Result;

// EINVAL stands for refusals decided here rather than by a system call; the detail is in the
// reason, and the undo below uses only the description.
files::FileError cannotWrite(const QString& reason) {
    return {EINVAL, QStringLiteral("Cannot write into this movie: %1").arg(reason)};
}

// Keeps the direction of the ranges: `before` is what the file holds now, `after` what it is to
// hold. An undo has to exchange the two before it gets here.
std::vector<files::ByteReplacement> replacements(const QList<HeaderBytes>& ranges) {
    std::vector<files::ByteReplacement> result;
    result.reserve(std::size_t(ranges.size()));
    for (const HeaderBytes& range : ranges) {
        result.push_back({range.offset, range.before, range.after});
    }
    return result;
}

// Journals the intent, writes its ranges and puts the file's modification time back to the one in
// `restoredTime`, then journals the outcome. The write moves the modification time even when it
// fails half-way, so it goes back whatever came of the write.
std::optional<files::FileError> writeJournaled(const JournalFile& journal,
                                               const files::RegularFile& file, const Intent& intent,
                                               const time::CreationTime& restoredTime) {
    // The intent must be on disk before the first byte changes: without it, a crash in mid-write
    // would leave new bytes and no record of the old ones.
    if (const std::optional<JournalFailure> failure = journal.append(intent)) {
        return failure->stoppedChange();
    }
    std::optional<files::FileError> failure =
        files::replaceBytes(file, replacements(intent.headerBytes));
    const std::optional<time::CreationTime> modifiedNow = files::readModificationTime(file);
    // A modification time that cannot be read compares unequal to a real one, so it is written
    // back in that case as well.
    if (modifiedNow != restoredTime) {
        const std::optional<files::FileError> restored =
            files::writeModificationTime(file, restoredTime);
        if (!failure && restored) {
            failure = restored;
        }
    }
    Outcome outcome{intent.id,
                    intent.batchId,
                    QDateTime::currentDateTimeUtc(),
                    !failure,
                    files::readCreationTime(file),
                    failure ? failure->description : QString()};
    // As for a creation date: a lost outcome leaves an intent that undo still checks.
    journal.append(outcome);
    return failure;
}

Intent headerIntent(const files::RegularFile& file, const QString& path,
                    const QList<HeaderBytes>& ranges, const ChangeOf& of) {
    Intent intent = newIntent(file, path, files::readCreationTime(file), {}, of);
    intent.setsCreationDate = false;
    intent.shareAttribute = std::nullopt;
    intent.headerBytes = ranges;
    return intent;
}

} // namespace

HeaderChange changeMovieHeader(const JournalFile& journal, const files::RegularFile& file,
                               const QString& path, const QDateTime& moment, const ChangeOf& of) {
    HeaderChange change;
    const media::HeaderDates found =
        media::findHeaderDates(file.descriptor(), file.identity().size);
    if (found.refusal != media::HeaderRefusal::None) {
        change.failure = cannotWrite(found.refusalReason());
        return change;
    }
    const media::HeaderPlan plan = media::planHeaderDates(found, moment);
    // Collected before the refusal below is looked at, so the caller learns of the texts left even
    // when the plan is refused.
    for (const QString& left : plan.textsLeft) {
        change.textsLeft << left;
    }
    if (!plan.refusal.isEmpty()) {
        change.failure = cannotWrite(plan.refusal);
        return change;
    }
    // Nothing to patch: the result has neither a failure nor `written`, which is how a caller
    // tells a header that needed no write from a refused one.
    if (plan.patches.empty()) {
        return change;
    }
    // A content write moves the modification time; one that cannot be put back is not made.
    const files::ModificationTimeSupport support = files::modificationTimeSupport(file);
    if (!support.supported) {
        change.failure = cannotWrite(support.reason);
        return change;
    }
    QList<HeaderBytes> ranges;
    for (const media::BytePatch& patch : plan.patches) {
        ranges.append({patch.offset, patch.before, patch.after});
    }
    change.failure =
        writeJournaled(journal, file, headerIntent(file, path, ranges, of),
                       time::CreationTime::fromNanoseconds(file.identity().modifiedNs));
    change.written = !change.failure;
    return change;
}

core::UndoneFile undoMovieHeaderChange(const JournalFile& journal, const Intent& intent,
                                       const files::RegularFile& file, const ChangeOf& of) {
    std::vector<files::ByteReplacement> ranges;
    for (const HeaderBytes& range : intent.headerBytes) {
        ranges.push_back({range.offset, range.after, range.before});
    }
    const auto current = files::readRanges(file, ranges);
    if (!current) {
        return {intent.path, Result::Failed,
                QStringLiteral("Its movie header could not be read: %1")
                    .arg(files::systemFailure(errno).description)};
    }
    // A change cut short by the end of the program may have written some ranges and not others.
    QList<HeaderBytes> toWrite;
    // Each range is judged by what it holds now. Say three ranges went from A to B and the program
    // stopped after the first: the file holds B, A, A, so only the first is listed for writing. A
    // range that holds neither ends the undo, and as nothing is written inside this loop, ranges
    // already listed stay untouched too.
    for (qsizetype index = 0; index < intent.headerBytes.size(); ++index) {
        const HeaderBytes& range = intent.headerBytes.at(index);
        const QByteArray& now = current->at(std::size_t(index));
        if (now == range.after) {
            toWrite.append({range.offset, range.after, range.before});
        } else if (now != range.before) {
            return {intent.path, Result::Refused,
                    QStringLiteral("Its movie header has been changed again since; it is left as "
                                   "it is.")};
        }
    }
    const time::CreationTime modifiedBefore =
        time::CreationTime::fromNanoseconds(intent.file.modifiedNs);
    // Nothing is left to write, but the journal is told all the same: a change counts as back only
    // once a later undo has recorded it.
    if (toWrite.isEmpty()) {
        if (const std::optional<JournalFailure> failure =
                recordAlreadyBack(journal, file, intent.path, std::nullopt, of)) {
            return {intent.path, Result::Failed, failure->reason};
        }
        return {intent.path, Result::Unchanged,
                QStringLiteral("Its movie header already holds the dates it held before.")};
    }
    const files::ModificationTimeSupport support = files::modificationTimeSupport(file);
    if (!support.supported) {
        return {intent.path, Result::Refused, cannotWrite(support.reason).description};
    }
    // Only the ranges that still held the new bytes go into this intent, so undoing the undo
    // brings back just those.
    if (const std::optional<files::FileError> failure = writeJournaled(
            journal, file, headerIntent(file, intent.path, toWrite, of), modifiedBefore)) {
        return {intent.path, Result::Failed, failure->description};
    }
    return {intent.path, Result::Restored, {}};
}

} // namespace dalvane::host::journal
