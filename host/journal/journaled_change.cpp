#include "host/journal/journaled_change.h"

#include "platform/files/file_errors.h"

#include <QRandomGenerator>
#include <cerrno>

namespace dalvane::host::journal {

namespace {

QString newRecordId() {
    return QString::number(QRandomGenerator::global()->generate64(), 16);
}

} // namespace

std::optional<files::FileError>
changeCreationDate(const JournalFile& journal, const QString& path,
                   const time::CreationTime& newTime, const QString& batchId, const QString& undoOf,
                   const std::optional<files::FileIdentity>& expected) {
    const std::optional<FileState> state = FileState::of(path);
    if (!state) {
        return files::systemFailure(errno);
    }
    const Intent intent{newRecordId(),
                        batchId,
                        undoOf,
                        QDateTime::currentDateTimeUtc(),
                        path,
                        *state,
                        files::readCreationTime(path),
                        newTime};
    if (const std::optional<QString> failure = journal.append(intent)) {
        return files::FileError{
            EIO, QStringLiteral("The journal that keeps every creation date replaced could not be "
                                "written, so nothing was changed: %1")
                     .arg(*failure)};
    }
    std::optional<files::FileError> failure = files::writeCreationTime(path, newTime, expected);
    // The outcome only completes the picture: a lost outcome leaves an intent that undo still
    // checks against the file, so the change stands either way.
    journal.append(Outcome{intent.id, batchId, QDateTime::currentDateTimeUtc(), !failure,
                           files::readCreationTime(path),
                           failure ? failure->description : QString()});
    return failure;
}

} // namespace dalvane::host::journal
