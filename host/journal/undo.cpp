#include "host/journal/undo.h"

#include "host/journal/batch_history.h"
#include "host/journal/journaled_change.h"
#include "platform/files/creation_date.h"

#include <ranges>

namespace dalvane::host::journal {

namespace {

using Result = UndoneFile::Result;

QString dateText(const time::CreationTime& time) {
    return time.toDateTime().toString(Qt::ISODateWithMs);
}

UndoneFile undoChange(const JournalFile& journal, const Intent& intent,
                      const QString& undoBatchId) {
    const std::optional<FileState> now = FileState::of(intent.path);
    if (!now) {
        return {intent.path, Result::Refused, QStringLiteral("The file is no longer there.")};
    }
    if (!now->isSameFileAs(intent.file)) {
        return {intent.path, Result::Refused,
                QStringLiteral("Another file has this name now: the file that was changed has "
                               "been replaced or moved.")};
    }
    if (now->size != intent.file.size) {
        return {intent.path, Result::Refused,
                QStringLiteral("The file has been edited since: its size changed from %1 to %2 "
                               "bytes.")
                    .arg(intent.file.size)
                    .arg(now->size)};
    }
    const std::optional<time::CreationTime> current = files::readCreationTime(intent.path);
    if (current != intent.after) {
        if (current && current == intent.before) {
            return {intent.path, Result::Unchanged,
                    QStringLiteral("It already has the creation date it had before.")};
        }
        return {intent.path, Result::Refused,
                QStringLiteral("Its creation date has been changed again since (to %1); it is "
                               "left as it is.")
                    .arg(current ? dateText(*current) : QStringLiteral("an unreadable date"))};
    }
    if (!intent.before) {
        return {intent.path, Result::Refused,
                QStringLiteral("It had no creation date that could be read before the change, and "
                               "a creation date cannot be removed (NTFS always keeps one); it "
                               "keeps %1.")
                    .arg(dateText(*current))};
    }
    if (const std::optional<files::FileError> failure =
            changeCreationDate(journal, intent.path, *intent.before, undoBatchId, intent.batchId)) {
        return {intent.path, Result::Failed, failure->description};
    }
    return {intent.path, Result::Restored, {}};
}

} // namespace

std::variant<UndoReport, UndoFailure> undoBatch(const JournalFile& journal, const QString& batchId,
                                                const QString& undoBatchId) {
    JournalContents contents;
    if (const std::optional<QString> failure = journal.read(contents)) {
        return UndoFailure{*failure};
    }
    const QList<Batch> batches = batchesOf(contents.records);
    const Batch* chosen = nullptr;
    for (auto batch = batches.crbegin(); batch != batches.crend() && chosen == nullptr; ++batch) {
        const bool named =
            batchId.isEmpty() ? batch->undoOf.isEmpty() && !batch->undone && batch->mayHaveChanged()
                              : batch->id == batchId;
        if (named) {
            chosen = &*batch;
        }
    }
    if (chosen == nullptr) {
        return UndoFailure{
            batchId.isEmpty()
                ? QStringLiteral("The journal %1 holds no batch to undo.").arg(journal.path())
                : QStringLiteral("The journal %1 holds no batch %2.").arg(journal.path(), batchId)};
    }
    UndoReport report{chosen->id, undoBatchId, {}, contents.warnings};
    // Newest first: a file changed twice in one batch goes back step by step.
    for (const JournaledChange& change : std::views::reverse(chosen->changes)) {
        report.files.append(undoChange(journal, change.intent, undoBatchId));
    }
    return report;
}

} // namespace dalvane::host::journal
