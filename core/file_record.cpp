#include "core/file_record.h"

namespace dalvane::core {

namespace {

bool isTrue(const QVariant& value) {
    return value.typeId() == QMetaType::Bool && value.toBool();
}

std::optional<QString> textOf(const QVariantMap& map, QLatin1String key) {
    const QVariant value = map.value(key);
    if (value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

QVariant orNull(const QDateTime& date) {
    return date.isValid() ? QVariant(date) : QVariant();
}

constexpr QLatin1String changedText{"changed"};
constexpr QLatin1String failedText{"failed"};

} // namespace

QString FileRecord::recordingText() const {
    if (!recordingDateStr || recordingDateStr->isEmpty()) {
        return {};
    }
    return *recordingDateStr + timezone.value_or(QString());
}

QString FileRecord::recordingSourceNote() const {
    return recordingSource == movieHeaderSource ? QString(movieHeaderNote) : QString();
}

QVariantMap FileRecord::toVariantMap() const {
    QVariantMap map{{recordingDateKey, orNull(recordingDate)},
                    {createdKey, orNull(created)},
                    {isCreatedSameKey, isCreatedSame},
                    {canChangeCreationDateKey, canChangeCreationDate}};
    if (createdStr) {
        map.insert(createdStrKey, *createdStr);
    }
    if (recordingDateStr) {
        map.insert(recordingDateStrKey, *recordingDateStr);
    }
    if (timezone) {
        map.insert(timezoneKey, *timezone);
    }
    if (canStoreCreationDate) {
        map.insert(canStoreCreationDateKey, *canStoreCreationDate);
    }
    if (cannotStoreReason) {
        map.insert(cannotStoreReasonKey, *cannotStoreReason);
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
        map.insert(changeResultKey,
                   changeResult == ChangeResult::Changed ? changedText : failedText);
    }
    if (changeResult == ChangeResult::Failed) {
        map.insert(changeFailureKey, changeFailure);
    }
    if (recordingSource) {
        map.insert(recordingSourceKey, *recordingSource);
    }
    return map;
}

FileRecord FileRecord::fromVariantMap(const QVariantMap& map) {
    FileRecord record;
    record.recordingDate = map.value(recordingDateKey).toDateTime();
    record.created = map.value(createdKey).toDateTime();
    record.isCreatedSame = isTrue(map.value(isCreatedSameKey));
    record.canChangeCreationDate = isTrue(map.value(canChangeCreationDateKey));
    record.createdStr = textOf(map, createdStrKey);
    record.recordingDateStr = textOf(map, recordingDateStrKey);
    record.timezone = textOf(map, timezoneKey);
    const QVariant canStore = map.value(canStoreCreationDateKey);
    if (canStore.typeId() == QMetaType::Bool) {
        record.canStoreCreationDate = canStore.toBool();
    }
    record.cannotStoreReason = textOf(map, cannotStoreReasonKey);
    record.fileIdentity = textOf(map, fileIdentityKey);
    record.limits = map.value(limitsKey).toStringList();
    record.unreadableReason = textOf(map, unreadableReasonKey);
    const QString result = map.value(changeResultKey).toString();
    record.changeResult = result == changedText  ? ChangeResult::Changed
                          : result == failedText ? ChangeResult::Failed
                                                 : ChangeResult::None;
    record.changeFailure = map.value(changeFailureKey).toString();
    record.recordingSource = textOf(map, recordingSourceKey);
    return record;
}

} // namespace dalvane::core
