#pragma once

#include "core/file_record.h"
#include "core/planned_record.h"

#include <QDateTime>
#include <QString>

// Records made as the metadata service makes them, to store straight into the selection: rows
// need no real movie, no volume and no read to be drawn.
namespace dalvane::testing {

// Created 2024-06-01T00:00:00Z on a volume that can store a creation date.
inline core::FileRecord recordWithoutRecordingDate() {
    core::FileRecord record;
    record.created = QDateTime(QDate(2024, 6, 1), QTime(0, 0), Qt::UTC);
    record.createdStr = QStringLiteral("2024-06-01T00:00:00Z");
    record.canStoreCreationDate = true;
    record.verdict = core::verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    return record;
}

// Recorded at the local time `local` with the offset `zone`, the instant `recorded`; it can change
// unless the creation date already is that instant.
inline core::FileRecord recordOf(const QString& local, const QString& zone,
                                 const QDateTime& recorded) {
    core::FileRecord record = recordWithoutRecordingDate();
    record.recording =
        core::RecordingDate{recorded, local, zone, QString(core::RecordingDate::metadataSource)};
    record.verdict = core::verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    return record;
}

// The record with the verdict the metadata service gives it, for a record whose reading a test
// changed.
inline core::FileRecord judged(core::FileRecord record) {
    record.verdict = core::verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    return record;
}

// Recorded 2024-05-01T09:30:00+09:00, which differs from its creation date.
inline core::FileRecord changeableRecord() {
    return recordOf(QStringLiteral("2024-05-01T09:30:00"), QStringLiteral("+09:00"),
                    QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC));
}

} // namespace dalvane::testing
