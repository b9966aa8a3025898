#include "core/planned_record.h"

#include "core/clock_shift.h"
#include "core/date_time.h"
#include "core/recording_date.h"

namespace dalvane::core {

namespace {

bool sameToTheSecond(const QDateTime& a, const QDateTime& b) {
    const QTime ta = a.time();
    const QTime tb = b.time();
    return a.date() == b.date() && ta.hour() == tb.hour() && ta.minute() == tb.minute() &&
           ta.second() == tb.second();
}

// The start of the FILETIME count, the earliest creation date any file system here keeps; the
// instant itself is FILETIME 0, which NTFS reads as no date at all.
QDateTime earliestStorableCreationDate() {
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
}

// The moment's local date and time in the zone `offsetSeconds` east of UTC.
QString localText(const QDateTime& moment, int offsetSeconds) {
    return moment.toUTC().addSecs(offsetSeconds).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

// The zone a chosen candidate is written in: its own when its text names one, else the zone of the
// recording read, else UTC.
QString zoneOf(const RecordingEvidence& chosen, const std::optional<RecordingDate>& read) {
    if (const std::optional<RecordingStamp> stamp = findRecordingStamp(chosen.text)) {
        return stamp->zone;
    }
    if (read && zoneOffsetSeconds(read->zone)) {
        return read->zone;
    }
    return QStringLiteral("Z");
}

// The recording the plan writes, and the one it started from before its shift.
std::pair<std::optional<RecordingDate>, QString>
plannedRecording(const FileRecord& reading, const RecordingAdjustment& adjustment) {
    const bool choosing = adjustment.chosen && adjustment.chosen->moment.isValid();
    if (!choosing && !reading.recording) {
        return {std::nullopt, {}};
    }
    // Unmoved, the recording is written exactly as it was read.
    if (!choosing && adjustment.shift.seconds == 0) {
        return {reading.recording, reading.readRecordingText()};
    }
    const QDateTime moment = choosing ? adjustment.chosen->moment : reading.recording->instant;
    const QString zone =
        choosing ? zoneOf(*adjustment.chosen, reading.recording) : reading.recording->zone;
    const int offset = zoneOffsetSeconds(zone).value_or(0);
    RecordingDate planned =
        choosing ? RecordingDate{{}, {}, {}, adjustment.chosen->source, false} : *reading.recording;
    planned.instant = moment.toUTC().addSecs(adjustment.shift.seconds);
    planned.localDateTime = localText(planned.instant, offset);
    planned.zone = zone;
    return {std::move(planned), localText(moment, offset) + zone};
}

DateRefusal refusalOf(const QDateTime& moment, const QDateTime& now) {
    // No file system takes a creation date before 1601, where NTFS's and SMB's count begins (and
    // its very start means "no date"), and the host refuses one in the future: such a change is
    // shown as impossible, never tried. Nor is such a date set as a modification time.
    if (moment <= earliestStorableCreationDate()) {
        return DateRefusal::BeforeFileTimes;
    }
    if (isMoreThanADayAhead(moment, now)) {
        return DateRefusal::InTheFuture;
    }
    return DateRefusal::None;
}

// One date against the moment: the disk's answer first, then the moment's refusal.
DateVerdict dateVerdict(const QDateTime& date, const QDateTime& moment, std::optional<bool> disk,
                        const std::optional<QString>& diskReason, DateRefusal refusal,
                        const QString& beforeFileTimes) {
    DateVerdict verdict;
    verdict.same = date.isValid() && sameToTheSecond(moment, date);
    if (disk == false || refusal == DateRefusal::None) {
        verdict.possible = disk;
        verdict.whyNot = diskReason;
    } else {
        verdict.possible = false;
        verdict.whyNot =
            refusal == DateRefusal::BeforeFileTimes
                ? beforeFileTimes
                : QStringLiteral("The recording date is more than a day in the future.");
    }
    // A disk that cannot take the date makes the change pointless: it would only fail.
    verdict.canChange = !verdict.same && verdict.possible.value_or(true);
    return verdict;
}

} // namespace

MovieVerdict verdictOf(const FileRecord& reading, const RecordingAdjustment& adjustment,
                       const QDateTime& now) {
    MovieVerdict verdict;
    verdict.conflict = reading.conflict;
    verdict.conflictText = reading.conflictText;
    auto [recording, recordedText] = plannedRecording(reading, adjustment);
    verdict.recordedText = std::move(recordedText);
    if (recording && !adjustment.isNone()) {
        verdict.adjustment = adjustment;
        if (adjustment.chosen) {
            verdict.conflict = false;
            verdict.conflictText.clear();
        }
    }
    verdict.recording = std::move(recording);
    const QDateTime moment = verdict.recording ? verdict.recording->instant : QDateTime();
    verdict.refusal = verdict.recording ? refusalOf(moment, now) : DateRefusal::None;
    verdict.creationDate = dateVerdict(
        reading.created, moment, reading.canStoreCreationDate, reading.cannotStoreReason,
        verdict.refusal, QStringLiteral("No file system can store a creation date before 1601."));
    if (reading.modifiedStr) {
        verdict.modificationTime =
            dateVerdict(reading.modified, moment, reading.canSetModificationTime,
                        reading.cannotSetModificationTimeReason, verdict.refusal,
                        QStringLiteral("A modification time before 1601 is never set."));
    }
    // The header is written on any disk that takes writes, whatever it keeps of creation dates;
    // the moment's refusals are those of the file dates, and a header holds nothing before 1904.
    if (reading.headerDates) {
        DateVerdict header;
        header.same = verdict.recording && reading.headerDates->holds(moment);
        header.possible = reading.headerDates->cannotWriteReason.isEmpty();
        if (!*header.possible) {
            header.whyNot = reading.headerDates->cannotWriteReason;
        }
        header.canChange = !header.same && *header.possible && verdict.refusal == DateRefusal::None;
        verdict.movieHeader = header;
    }
    if (!verdict.recording) {
        // Nothing to write: nothing changes, and the disk's answers stand as given.
        verdict.creationDate.canChange = false;
        if (verdict.modificationTime) {
            verdict.modificationTime->canChange = false;
        }
        if (verdict.movieHeader) {
            verdict.movieHeader->canChange = false;
        }
    }
    return verdict;
}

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
