#include "core/file_record.h"

namespace dalvane::core {

namespace {

QVariant orNull(const QDateTime& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

constexpr QLatin1String changedText{"changed"};
constexpr QLatin1String failedText{"failed"};
constexpr QLatin1String restoredText{"restored"};
constexpr QLatin1String notRestoredText{"not restored"};

QLatin1String changeResultText(FileRecord::ChangeResult result) {
    switch (result) {
    case FileRecord::ChangeResult::Changed:
        return changedText;
    case FileRecord::ChangeResult::Restored:
        return restoredText;
    case FileRecord::ChangeResult::NotRestored:
        return notRestoredText;
    case FileRecord::ChangeResult::None:
    case FileRecord::ChangeResult::Failed:
        break;
    }
    return failedText;
}

} // namespace

QString FileRecord::recordingText() const {
    if (!recordingDateStr || recordingDateStr->isEmpty()) {
        return {};
    }
    return *recordingDateStr + timezone.value_or(QString());
}

QString FileRecord::recordingSourceNote() const {
    if (noOriginalReason) {
        const QString why = QStringLiteral("No date from an original: %1.").arg(*noOriginalReason);
        const QString note = sourceNote();
        return note.isEmpty() ? why : note + u' ' + why;
    }
    return sourceNote();
}

QString FileRecord::sourceNote() const {
    if (conflict) {
        return QStringLiteral("The dates in the file disagree: %1.").arg(conflictText);
    }
    if (adjustment && adjustment->chosen) {
        return QStringLiteral("Recording date from the %1, chosen by you.")
            .arg(adjustment->chosen->source);
    }
    if (!recordingSource || recordingSource == metadataSource) {
        return {};
    }
    if (recordingSource == assumedUtcSource) {
        return QStringLiteral("Recording date from the %1: %2.")
            .arg(*recordingSource, movieHeaderNote);
    }
    return QStringLiteral("Recording date from the %1.").arg(*recordingSource);
}

QString FileRecord::evidenceText() const {
    QStringList lines;
    for (const RecordingEvidence& found : evidence) {
        QString line = found.source + QStringLiteral(": ") + found.text;
        if (found.moment.isValid()) {
            line += QStringLiteral(" (") +
                    found.moment.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")) +
                    QLatin1Char(')');
        }
        lines << line;
    }
    return lines.join(u'\n');
}

std::optional<bool> FileRecord::creationDateStorable() const {
    if (canStoreCreationDate == false || dateRefusal == DateRefusal::None) {
        return canStoreCreationDate;
    }
    return false;
}

std::optional<QString> FileRecord::creationDateUnstorableReason() const {
    if (canStoreCreationDate == false) {
        return cannotStoreReason;
    }
    switch (dateRefusal) {
    case DateRefusal::None:
        return cannotStoreReason;
    case DateRefusal::BeforeFileTimes:
        return QStringLiteral("No file system can store a creation date before 1601.");
    case DateRefusal::InTheFuture:
        return QStringLiteral("The recording date is more than a day in the future.");
    }
    return cannotStoreReason;
}

std::optional<bool> FileRecord::modificationTimeSettable() const {
    if (!modifiedStr || canSetModificationTime == false || dateRefusal == DateRefusal::None) {
        return canSetModificationTime;
    }
    return false;
}

std::optional<QString> FileRecord::modificationTimeUnsettableReason() const {
    if (!modifiedStr || canSetModificationTime == false) {
        return cannotSetModificationTimeReason;
    }
    switch (dateRefusal) {
    case DateRefusal::None:
        return cannotSetModificationTimeReason;
    case DateRefusal::BeforeFileTimes:
        return QStringLiteral("A modification time before 1601 is never set.");
    case DateRefusal::InTheFuture:
        return QStringLiteral("The recording date is more than a day in the future.");
    }
    return cannotSetModificationTimeReason;
}

QString FileRecord::cannotChangeReason() const {
    const std::optional<QString> creationDate = creationDateUnstorableReason();
    const std::optional<QString> modificationTime = modificationTimeUnsettableReason();
    QString reason = creationDate.value_or(QString());
    if (modifiedStr && !isModifiedSame && modificationTime && modificationTime != creationDate) {
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
                  QStringLiteral("The modification time cannot be changed either. ") +
                  *modificationTime;
    }
    if (headerDates && !isHeaderSame && !headerDates->cannotWriteReason.isEmpty()) {
        reason += (reason.isEmpty() ? QString() : QStringLiteral(" ")) +
                  QStringLiteral("Cannot write into this movie: ") + headerDates->cannotWriteReason;
    }
    return reason;
}

QVariantMap FileRecord::toVariantMap() const {
    QVariantMap map{{recordingDateKey, orNull(recordingDate)},
                    {createdKey, orNull(created)},
                    {isCreatedSameKey, isCreatedSame},
                    {canChangeCreationDateKey, canChangeCreationDate}};
    if (createdStr) {
        map.insert(createdStrKey, *createdStr);
    }
    if (createdOverShare) {
        map.insert(createdOverShareKey, true);
    }
    if (recordingDateStr) {
        map.insert(recordingDateStrKey, *recordingDateStr);
    }
    if (timezone) {
        map.insert(timezoneKey, *timezone);
    }
    if (const std::optional<bool> storable = creationDateStorable()) {
        map.insert(canStoreCreationDateKey, *storable);
    }
    if (const std::optional<QString> reason = creationDateUnstorableReason()) {
        map.insert(cannotStoreReasonKey, *reason);
    }
    if (fileIdentity) {
        map.insert(fileIdentityKey, *fileIdentity);
    }
    if (!limits.isEmpty()) {
        map.insert(limitsKey, limits);
    }
    if (unreadableReason) {
        map.insert(unreadableReasonKey, *unreadableReason);
    }
    if (changeResult != ChangeResult::None) {
        map.insert(changeResultKey, changeResultText(changeResult));
    }
    if (changeResult == ChangeResult::Failed || changeResult == ChangeResult::NotRestored) {
        map.insert(changeFailureKey, changeFailure);
    }
    if (recordingSource) {
        map.insert(recordingSourceKey, *recordingSource);
    }
    if (recordingAssumed) {
        map.insert(assumedKey, true);
    }
    if (modifiedStr) {
        map.insert(modifiedStrKey, *modifiedStr);
        map.insert(isModifiedSameKey, isModifiedSame);
        map.insert(canChangeModificationTimeKey, canChangeModificationTime);
    }
    if (const std::optional<bool> settable = modificationTimeSettable()) {
        map.insert(canSetModificationTimeKey, *settable);
    }
    if (const std::optional<QString> reason = modificationTimeUnsettableReason()) {
        map.insert(cannotSetModificationTimeReasonKey, *reason);
    }
    if (!evidence.isEmpty()) {
        QVariantList found;
        for (const RecordingEvidence& item : evidence) {
            found << QVariantMap{{QStringLiteral("source"), item.source},
                                 {QStringLiteral("text"), item.text},
                                 {QStringLiteral("moment"), orNull(item.moment)}};
        }
        map.insert(evidenceKey, found);
    }
    if (conflict) {
        map.insert(conflictKey, conflictText);
    }
    if (adjustment) {
        map.insert(recordedStrKey, recordedText);
        map.insert(shiftKey, adjustment->shift.text());
        if (adjustment->chosen) {
            map.insert(chosenKey, adjustment->chosen->source);
        }
    }
    if (!unzonedRecordingStr.isEmpty()) {
        map.insert(unzonedRecordingStrKey, unzonedRecordingStr);
    }
    if (suggestedRecordingDate.isValid()) {
        map.insert(suggestedRecordingDateKey, suggestedRecordingDate);
        map.insert(suggestedRecordingSourceKey, suggestedRecordingSource);
    }
    if (noOriginalReason) {
        map.insert(noOriginalReasonKey, *noOriginalReason);
    }
    return map;
}

} // namespace dalvane::core
