/*
 * Undoes a share attribute change by its bytes instead of by its date. The blob the change must
 * have written is rebuilt from the journaled one and compared with what the file holds now. Only
 * if they match are a new intent journaled, the old blob restored and the outcome appended. An
 * empty result means nothing was journaled or written, so the caller can still take another way; a
 * returned result is final.
 */
#include "host/journal/share_attribute_undo.h"

#include "host/journal/new_intent.h"
#include "platform/files/creation_date.h"
#include "platform/files/modification_time.h"
#include "platform/files/share_creation_date.h"
#include "platform/time/file_time.h"

#include <QStringList>

namespace dalvane::host::journal {

namespace {

using Result = core::UndoneFile::Result;

// The blob the change `intent` wrote over `before`.
std::optional<QByteArray> writtenOver(const QByteArray& before, const Intent& intent) {
    const std::optional<files::DosAttributes> attributes = files::decodeDosAttributes(before);
    const std::optional<quint64> ticks = time::fileTimeFromCreationTime(intent.after);
    if (!attributes || !ticks) {
        return std::nullopt;
    }
    return files::encodeDosAttributes(attributes->withCreateTime(*ticks));
}

} // namespace

std::optional<core::UndoneFile> undoShareAttributeChange(
    const JournalFile& journal, const Intent& intent, const files::RegularFile& file,
    const std::optional<time::CreationTime>& modifiedBack, const ChangeOf& of) {
    if (!intent.shareAttribute || !intent.setsCreationDate || !intent.before) {
        return std::nullopt;
    }
    const std::optional<files::ShareAttribute> current = files::readShareAttribute(file);
    // A blob that could not be rebuilt is an empty optional, which equals no byte array, so that
    // case returns here too.
    if (!current || current->bytes != writtenOver(*intent.shareAttribute, intent)) {
        return std::nullopt;
    }
    // The dates swap roles: the one shown now becomes the undo's before, and the one the change
    // replaced becomes its after.
    Intent undo = newIntent(file, intent.path, current->shownCreationTime(), *intent.before, of);
    undo.modifiedAfter = modifiedBack;
    if (const std::optional<JournalFailure> failure = journal.append(undo)) {
        return core::UndoneFile{intent.path, Result::Failed, failure->stoppedChange().description};
    }
    const std::optional<files::FileError> creationFailure =
        files::restoreShareAttribute(file, *intent.shareAttribute);
    // Tried even when the attribute could not be restored, so one failure does not hold back the
    // other.
    const std::optional<files::FileError> modificationFailure =
        modifiedBack ? files::writeModificationTime(file, *modifiedBack) : std::nullopt;
    // One date put back is enough for the outcome to count as written: with the blob restored and
    // the modification time refused, the journal records success while the user is told Failed,
    // with the reason.
    Outcome outcome{undo.id,
                    of.batchId,
                    QDateTime::currentDateTimeUtc(),
                    !creationFailure || (modifiedBack && !modificationFailure),
                    files::readCreationTime(file),
                    creationFailure ? creationFailure->description : QString()};
    if (modifiedBack) {
        outcome.modifiedReadBack = files::readModificationTime(file);
        outcome.modifiedFailure =
            modificationFailure ? modificationFailure->description : QString();
    }
    // As for any change: a lost outcome leaves an intent that the next undo still checks.
    journal.append(outcome);
    QStringList reasons;
    for (const auto& failure : {creationFailure, modificationFailure}) {
        if (failure) {
            reasons << failure->description;
        }
    }
    if (!reasons.isEmpty()) {
        return core::UndoneFile{intent.path, Result::Failed, reasons.join(u' ')};
    }
    return core::UndoneFile{intent.path, Result::Restored, {}};
}

} // namespace dalvane::host::journal
