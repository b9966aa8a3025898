#include "host/journal/undo.h"

#include "host/journal/batch_history.h"
#include "host/journal/header_change.h"
#include "host/journal/journaled_change.h"
#include "host/journal/share_attribute_undo.h"
#include "platform/files/creation_date.h"
#include "platform/files/modification_time.h"
#include "platform/files/regular_file.h"
#include "platform/files/volume_name.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dalvane::host::journal {

namespace {

using Result = UndoneFile::Result;

QString dateText(const time::CreationTime& time) {
    return time.toDateTime().toString(Qt::ISODateWithMs);
}

// Whether the open file is the one the intent recorded: the same inode, size and modification time
// on the same volume; for a change that wrote the modification time, that time or the one it had.
// The device number names the volume only while it stays mounted (a volume plugged in next may get
// the number another one had), so where both the intent and the system name the volume (by its
// UUID or mount source), that name decides.
//
// A header change cut short may have moved the modification time with its write and never put it
// back: the bytes of its ranges then tell what it wrote.
std::optional<QString> differenceFrom(const Intent& intent, const files::RegularFile& file,
                                      const QString& volume, bool interrupted) {
    const files::FileIdentity& now = file.identity();
    const bool sameVolume = !intent.volume.isEmpty() && !volume.isEmpty()
                                ? intent.volume == volume
                                : now.device == intent.file.device;
    if (!sameVolume || now.inode != intent.file.inode) {
        return QStringLiteral("Another file has this name now: the file that was changed has been "
                              "replaced or moved.");
    }
    if (now.size != intent.file.size) {
        return QStringLiteral("The file has been edited since: its size changed from %1 to %2 "
                              "bytes.")
            .arg(intent.file.size)
            .arg(now.size);
    }
    const bool modifiedAsWritten =
        intent.modifiedAfter && now.modifiedNs == intent.modifiedAfter->toNanoseconds();
    const bool headerWriteCutShort = !intent.headerBytes.isEmpty() && interrupted;
    if (now.modifiedNs != intent.file.modifiedNs && !modifiedAsWritten && !headerWriteCutShort) {
        return QStringLiteral("The file has been edited since: its modification time changed.");
    }
    return std::nullopt;
}

QString alreadyBackReason(const Intent& intent) {
    if (!intent.modifiedAfter) {
        return QStringLiteral("It already has the creation date it had before.");
    }
    return intent.setsCreationDate
               ? QStringLiteral("It already has the creation date and modification time it had "
                                "before.")
               : QStringLiteral("It already has the modification time it had before.");
}

// The name under which the file that was changed lives on in its folder, when it was renamed
// there; empty when it is not in that folder any more. Found by its device and inode, without
// following links.
QString nameInFolderOf(const Intent& intent) {
    const qsizetype slash = intent.path.lastIndexOf(u'/');
    const QString folder = slash <= 0 ? QStringLiteral("/") : intent.path.left(slash);
    DIR* directory = ::opendir(QFile::encodeName(folder).constData());
    if (directory == nullptr) {
        return {};
    }
    QString found;
    while (const dirent* entry = ::readdir(directory)) {
        struct stat info {};
        // Not by the entry's own inode number: FUSE file systems such as ntfs-3g may report
        // another.
        if (::fstatat(::dirfd(directory), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            info.st_dev == intent.file.device && info.st_ino == intent.file.inode) {
            found = QFile::decodeName(entry->d_name);
            break;
        }
    }
    ::closedir(directory);
    return found;
}

QString goneReason(const Intent& intent) {
    const QString renamedTo = nameInFolderOf(intent);
    if (!renamedTo.isEmpty()) {
        return QStringLiteral("The file has been renamed or moved: it is now \"%1\". Give it its "
                              "old name back to undo its change.")
            .arg(renamedTo);
    }
    return QStringLiteral("The file is no longer there: it has been renamed, moved to another "
                          "folder or deleted.");
}

// The batch an undo of `batchId` takes: that one, or without a name the newest ordinary batch
// with a change still to undo.
std::optional<QString> chooseBatch(const QList<Batch>& batches, const QString& batchId) {
    for (auto batch = batches.crbegin(); batch != batches.crend(); ++batch) {
        const bool named = batchId.isEmpty() ? batch->undoOf.isEmpty() && batch->needsUndo()
                                             : batch->id == batchId;
        if (named) {
            return batch->id;
        }
    }
    return std::nullopt;
}

// The file is opened once: what is checked, journaled, written and read back is that one file,
// whatever its name leads to meanwhile.
UndoneFile undoChange(const JournalFile& journal, const Intent& intent, bool interrupted,
                      const QString& undoBatchId) {
    const auto opened = files::RegularFile::open(intent.path);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return {intent.path, Result::Refused,
                failure->code == ENOENT ? goneReason(intent) : failure->description};
    }
    const files::RegularFile& file = std::get<files::RegularFile>(opened);
    if (const std::optional<QString> difference =
            differenceFrom(intent, file, files::volumeName(file), interrupted)) {
        return {intent.path, Result::Refused, *difference};
    }
    const ChangeOf of{undoBatchId, intent.batchId, intent.id};
    if (!intent.headerBytes.isEmpty()) {
        return undoMovieHeaderChange(journal, intent, file, of);
    }
    // The modification time the change wrote is put back when the file still has it; any other
    // time than that one and the one it had was refused above.
    const std::optional<time::CreationTime> modifiedBack =
        intent.modifiedAfter && file.identity().modifiedNs == intent.modifiedAfter->toNanoseconds()
            ? std::optional(time::CreationTime::fromNanoseconds(intent.file.modifiedNs))
            : std::nullopt;
    const std::optional<time::CreationTime> current = files::readCreationTime(file);
    const bool creationBack = !intent.setsCreationDate || current != intent.after;
    if (intent.setsCreationDate && current != intent.after) {
        if (!current || current != intent.before) {
            return {intent.path, Result::Refused,
                    QStringLiteral("Its creation date has been changed again since (to %1); it is "
                                   "left as it is.")
                        .arg(current ? dateText(*current) : QStringLiteral("an unreadable date"))};
        }
    }
    if (creationBack && !modifiedBack) {
        if (const std::optional<JournalFailure> failure = recordAlreadyBack(
                journal, file, intent.path, intent.setsCreationDate ? current : std::nullopt, of)) {
            return {intent.path, Result::Failed, failure->reason};
        }
        return {intent.path, Result::Unchanged, alreadyBackReason(intent)};
    }
    if (!creationBack && !intent.before) {
        return {intent.path, Result::Refused,
                QStringLiteral("It had no creation date that could be read before the change, and "
                               "a creation date cannot be removed (NTFS always keeps one); it "
                               "keeps %1.")
                    .arg(dateText(*current))};
    }
    // A share's attribute goes back to the byte, while it is still what the change wrote.
    if (!creationBack) {
        if (std::optional<UndoneFile> undone =
                undoShareAttributeChange(journal, intent, file, modifiedBack, of)) {
            return *undone;
        }
    }
    const DateFailures failures =
        changeDates(journal, file, intent.path,
                    NewDates{creationBack ? std::nullopt : intent.before, modifiedBack}, of);
    QStringList reasons;
    for (const auto& failure : {failures.creationDate, failures.modificationTime}) {
        if (failure) {
            reasons << failure->description;
        }
    }
    if (!reasons.isEmpty()) {
        return {intent.path, Result::Failed, reasons.join(u' ')};
    }
    return {intent.path, Result::Restored, {}};
}

// A movie whose header and file dates a batch changed has two changes, undone one after the other:
// the user is told of the movie once, with the worse of the two results and the reasons for it.
void mergeInto(UndoneFile& first, const UndoneFile& second) {
    // Worst first.
    constexpr Result order[] = {Result::Failed, Result::Refused, Result::Restored,
                                Result::Unchanged};
    const auto rank = [&order](Result result) { return std::ranges::find(order, result) - order; };
    if (rank(second.result) < rank(first.result)) {
        const bool firstFailed = rank(first.result) < rank(Result::Restored);
        first.reason = firstFailed ? second.reason + u' ' + first.reason : second.reason;
        first.result = second.result;
    } else if (rank(second.result) == rank(first.result) &&
               rank(first.result) < rank(Result::Restored)) {
        first.reason += u' ' + second.reason;
    }
}

} // namespace

std::variant<UndoReport, UndoFailure> undoBatch(const JournalFile& journal, const QString& batchId,
                                                const QString& undoBatchId) {
    // Held until the last record: a second undo of the batch waits, then finds it undone.
    auto locked = journal.lockForUndo();
    if (const auto* failure = std::get_if<JournalFailure>(&locked)) {
        return UndoFailure{failure->reason};
    }
    JournalContents contents;
    if (const std::optional<JournalFailure> failure = journal.read(contents)) {
        return UndoFailure{failure->reason};
    }
    const std::optional<QString> chosenId = chooseBatch(batchesOf(contents.records), batchId);
    if (!chosenId) {
        return UndoFailure{
            batchId.isEmpty()
                ? QStringLiteral("The journal %1 holds no batch to undo.").arg(journal.path())
                : QStringLiteral("The journal %1 holds no batch %2.").arg(journal.path(), batchId)};
    }
    // A batch whose run is still making its changes is not taken: what undo would find put back
    // is only what the run has not written yet. Held to the end, so that nothing of the batch is
    // written while it is undone; the journal is read again once it is held, with all the run
    // wrote.
    auto batchLock = journal.lockBatch(*chosenId);
    if (std::holds_alternative<BatchInProgress>(batchLock)) {
        return UndoFailure{QStringLiteral("The batch %1 is still being changed by another run; "
                                          "undo it once that run is done.")
                               .arg(*chosenId)};
    }
    if (const auto* failure = std::get_if<JournalFailure>(&batchLock)) {
        return UndoFailure{failure->reason};
    }
    contents = {};
    if (const std::optional<JournalFailure> failure = journal.read(contents)) {
        return UndoFailure{failure->reason};
    }
    const QList<Batch> batches = batchesOf(contents.records);
    const auto chosen = std::ranges::find_if(
        batches, [&chosenId](const Batch& batch) { return batch.id == *chosenId; });
    if (chosen == batches.cend()) {
        return UndoFailure{
            QStringLiteral("The journal %1 holds no batch %2.").arg(journal.path(), *chosenId)};
    }
    if (!chosen->needsUndo()) {
        return UndoFailure{QStringLiteral("The batch %1 has nothing left to undo: %2.")
                               .arg(chosen->id, chosen->isUndone()
                                                    ? QStringLiteral("it is undone")
                                                    : QStringLiteral("it changed no file"))};
    }
    UndoReport report{chosen->id, undoBatchId, {}, contents.warnings};
    // Newest first: a file changed twice in one batch goes back step by step. What is already back
    // is left alone.
    bool lastWasHeader = false;
    for (qsizetype index = chosen->changes.size() - 1; index >= 0; --index) {
        const JournaledChange& change = chosen->changes.at(index);
        if (!change.needsUndo()) {
            continue;
        }
        const UndoneFile undone =
            undoChange(journal, change.intent, change.isInterrupted(), undoBatchId);
        const bool header = !change.intent.headerBytes.isEmpty();
        if (!report.files.isEmpty() && report.files.constLast().path == undone.path &&
            header != lastWasHeader) {
            mergeInto(report.files.last(), undone);
        } else {
            report.files.append(undone);
        }
        lastWasHeader = header;
    }
    return report;
}

} // namespace dalvane::host::journal
