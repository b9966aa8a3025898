#include "core/planned_record.h"

#include "core/clock_shift.h"
#include "core/date_time.h"

namespace dalvane::core {

FileRecord plannedRecord(const FileRecord& read, const RecordingAdjustment& adjustment,
                         const QDateTime& now) {
    FileRecord planned = read;
    planned.verdict = verdictOf(read, adjustment, now);
    return planned;
}

QList<RecordingEvidence> candidatesOf(const FileRecord& record) {
    QList<RecordingEvidence> candidates;
    for (const RecordingEvidence& found : record.evidence) {
        if (found.moment.isValid()) {
            candidates << found;
        }
    }
    return candidates;
}

std::optional<ShiftReach> ShiftReach::anchoredOn(const FileRecord& anchor,
                                                 const AnchorTime& truly) {
    const std::optional<RecordingDate>& recording = anchor.verdict.recording;
    if (!recording) {
        return std::nullopt;
    }
    const QDateTime moment = truly.moment(zoneOffsetSeconds(recording->zone).value_or(0));
    return ShiftReach{ClockShift::between(recording->instant, moment), anchor.camera};
}

QStringList anchorScope(const QList<std::pair<QString, FileRecord>>& records,
                        const QString& anchorPath) {
    ShiftReach reach;
    for (const auto& [path, record] : records) {
        if (path == anchorPath) {
            reach.camera = record.camera;
        }
    }
    QStringList scope;
    for (const auto& [path, record] : records) {
        if (reach.moves(record)) {
            scope << path;
        }
    }
    return scope;
}

} // namespace dalvane::core
