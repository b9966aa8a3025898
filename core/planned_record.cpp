#include "core/planned_record.h"

#include "core/clock_shift.h"
#include "core/date_time.h"
#include "core/recording_comparison.h"

namespace dalvane::core {

namespace {

// The moment's local date and time in the zone `offsetSeconds` east of UTC.
QString localText(const QDateTime& moment, int offsetSeconds) {
    return moment.toUTC().addSecs(offsetSeconds).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// The zone a chosen candidate is written in: its own when its text names one, else the zone of the
// recording read, else UTC.
QString zoneOf(const RecordingEvidence& chosen, const FileRecord& read) {
    if (const std::optional<RecordingStamp> stamp = findRecordingStamp(chosen.text)) {
        return stamp->zone;
    }
    if (read.timezone && zoneOffsetSeconds(*read.timezone)) {
        return *read.timezone;
    }
    return QStringLiteral("Z");
}

} // namespace

FileRecord plannedRecord(const FileRecord& read, const RecordingAdjustment& adjustment,
                         const QDateTime& now) {
    const bool choosing = adjustment.chosen && adjustment.chosen->moment.isValid();
    if (adjustment.isNone() || (!choosing && !read.recordingDate.isValid())) {
        return read;
    }
    const QDateTime moment = choosing ? adjustment.chosen->moment : read.recordingDate;
    const QString zone =
        choosing ? zoneOf(*adjustment.chosen, read) : read.timezone.value_or(QString());
    const int offset = zoneOffsetSeconds(zone).value_or(0);
    FileRecord planned = read;
    planned.adjustment = adjustment;
    planned.recordedText = localText(moment, offset) + zone;
    planned.recordingDate = moment.toUTC().addSecs(adjustment.shift.seconds);
    planned.recordingDateStr = localText(planned.recordingDate, offset);
    planned.timezone = zone;
    if (choosing) {
        planned.recordingSource = adjustment.chosen->source;
        planned.recordingAssumed = false;
        planned.conflict = false;
        planned.conflictText.clear();
    }
    compareWithRecording(planned, now);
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
    if (!anchor.recordingDate.isValid()) {
        return std::nullopt;
    }
    const QDateTime moment =
        truly.moment(zoneOffsetSeconds(anchor.timezone.value_or(QString())).value_or(0));
    return ShiftReach{ClockShift::between(anchor.recordingDate, moment), anchor.camera};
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
