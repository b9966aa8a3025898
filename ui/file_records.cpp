#include "ui/file_records.h"

#include "core/file_record.h"

namespace dalvane::ui {

FileRecords::FileRecords(QObject* parent)
    : QObject(parent) {}

bool FileRecords::changeable(const QVariantMap& record) {
    return core::FileRecord::fromVariantMap(record).canChangeCreationDate;
}

QString FileRecords::recordingText(const QVariantMap& record) {
    return core::FileRecord::fromVariantMap(record).recordingText();
}

QString FileRecords::recordingSourceNote(const QVariantMap& record) {
    return core::FileRecord::fromVariantMap(record).recordingSourceNote();
}

} // namespace dalvane::ui
