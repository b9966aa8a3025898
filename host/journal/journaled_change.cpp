#include "host/journal/journaled_change.h"

#include "host/journal/new_intent.h"
#include "platform/files/file_errors.h"
#include "platform/files/modification_time.h"

#include <cerrno>

namespace dalvane::host::journal {

namespace {

// Writes the intent's date and says what came of it. A file that is no longer as it was planned
// (another program wrote or touched it since) is left as it is. A write that succeeded was read
// back as the date written, so only a failed one asks the file again.
std::optional<files::FileError> writeWithOutcome(const files::RegularFile& file,
                                                 const Intent& intent, Outcome& outcome) {
    std::optional<files::FileError> failure = file.changedSinceOpened();
    if (!failure) {
        failure = files::writeCreationTime(file, intent.after);
    }
    outcome = Outcome{intent.id,
                      intent.batchId,
                      QDateTime::currentDateTimeUtc(),
                      !failure,
                      failure ? files::readCreationTime(file) : intent.after,
                      failure ? failure->description : QString()};
    return failure;
}

} // namespace

std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const files::RegularFile& file, const QString& path,
                   const time::CreationTime& newTime, const ChangeOf& of) {
    const Intent intent = newIntent(file, path, files::readCreationTime(file), newTime, of);
    if (const std::optional<JournalFailure> failure = journal.append(intent)) {
        return failure->stoppedChange();
    }
    Outcome outcome;
    std::optional<files::FileError> failure = writeWithOutcome(file, intent, outcome);
    // The outcome only completes the picture: a lost outcome leaves an intent that undo still
    // checks against the file, so the change stands either way.
    journal.append(outcome);
    return failure;
}

std::optional<files::FileError> changePinned(const JournalFile& journal, const PinnedChange& change,
                                             Outcome& outcome) {
    const Intent& intent = change.intent;
    const std::optional<time::CreationTime> current = files::readCreationTime(change.file);
    if (current != intent.before) {
        outcome =
            Outcome{intent.id, intent.batchId, QDateTime::currentDateTimeUtc(), false, current,
                    QString(), false};
        return changeCreationDate(journal, change.file, intent.path, intent.after,
                                  ChangeOf{intent.batchId, intent.undoOf, intent.undoes});
    }
    return writeWithOutcome(change.file, intent, outcome);
}

std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const QString& path,
                   const time::CreationTime& newTime, const QString& batchId, const QString& undoOf,
                   const std::optional<files::FileIdentity>& expected) {
    const auto opened = files::RegularFile::open(path, expected);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return *failure;
    }
    return changeCreationDate(journal, std::get<files::RegularFile>(opened), path, newTime,
                              ChangeOf{batchId, undoOf, {}});
}

DateFailures changeDates(const JournalFile& journal, const files::RegularFile& file,
                         const QString& path, const NewDates& dates, const ChangeOf& of) {
    if (!dates.modificationTime) {
        return {dates.creationDate
                    ? changeCreationDate(journal, file, path, *dates.creationDate, of)
                    : std::nullopt,
                std::nullopt};
    }
    DateFailures failures;
    const files::ModificationTimeSupport support = files::modificationTimeSupport(file);
    if (!support.supported) {
        failures.modificationTime = files::FileError{EPERM, support.reason};
        if (dates.creationDate) {
            failures.creationDate =
                changeCreationDate(journal, file, path, *dates.creationDate, of);
        }
        return failures;
    }
    Intent intent = newIntent(file, path, files::readCreationTime(file),
                              dates.creationDate.value_or(time::CreationTime{}), of);
    intent.setsCreationDate = dates.creationDate.has_value();
    intent.modifiedAfter = dates.modificationTime;
    if (const std::optional<JournalFailure> failure = journal.append(intent)) {
        failures.modificationTime = failure->stoppedChange();
        failures.creationDate = dates.creationDate ? failures.modificationTime : std::nullopt;
        return failures;
    }
    // The modification time first, the creation date second: ntfs-3g keeps both only in this order
    // (the other way round, the modification time it was given is lost as the file is closed). Both
    // are read back once both are written.
    if (std::optional<files::FileError> changed = file.changedSinceOpened()) {
        failures.modificationTime = changed;
        failures.creationDate = dates.creationDate ? changed : std::nullopt;
    } else {
        failures.modificationTime = files::writeModificationTime(file, *dates.modificationTime);
        if (dates.creationDate) {
            failures.creationDate = files::writeCreationTime(file, *dates.creationDate);
        }
    }
    // Read again after the creation date was written: setting one must not have undone the other.
    const std::optional<time::CreationTime> modifiedReadBack = files::readModificationTime(file);
    if (!failures.modificationTime && modifiedReadBack != dates.modificationTime) {
        failures.modificationTime = files::modificationTimeNotKeptFailure();
    }
    Outcome outcome{intent.id,
                    of.batchId,
                    QDateTime::currentDateTimeUtc(),
                    (dates.creationDate && !failures.creationDate) || !failures.modificationTime,
                    files::readCreationTime(file),
                    failures.creationDate ? failures.creationDate->description : QString()};
    outcome.modifiedReadBack = modifiedReadBack;
    outcome.modifiedFailure =
        failures.modificationTime ? failures.modificationTime->description : QString();
    // As for the creation date alone: a lost outcome leaves an intent that undo still checks.
    journal.append(outcome);
    return failures;
}

DateFailures changeDates(const JournalFile& journal, const QString& path, const NewDates& dates,
                         const QString& batchId,
                         const std::optional<files::FileIdentity>& expected) {
    const auto opened = files::RegularFile::open(path, expected);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return {dates.creationDate ? std::optional(*failure) : std::nullopt,
                dates.modificationTime ? std::optional(*failure) : std::nullopt};
    }
    return changeDates(journal, std::get<files::RegularFile>(opened), path, dates,
                       ChangeOf{batchId, {}, {}});
}

std::optional<JournalFailure> recordAlreadyBack(const JournalFile& journal,
                                                const files::RegularFile& file, const QString& path,
                                                const std::optional<time::CreationTime>& current,
                                                const ChangeOf& of) {
    Intent intent = newIntent(file, path, current, current.value_or(time::CreationTime{}), of);
    intent.setsCreationDate = current.has_value();
    if (std::optional<JournalFailure> failure = journal.append(intent)) {
        return failure;
    }
    return journal.append(
        Outcome{intent.id, of.batchId, QDateTime::currentDateTimeUtc(), false, current, {}});
}

} // namespace dalvane::host::journal
