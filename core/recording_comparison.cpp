#include "core/recording_comparison.h"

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

} // namespace

void compareWithRecording(FileRecord& record, const QDateTime& now) {
    record.isCreatedSame =
        record.created.isValid() && sameToTheSecond(record.recordingDate, record.created);
    // No file system takes a creation date before 1601, where NTFS's and SMB's count begins (and
    // its very start means "no date"), and the host refuses one in the future: such a change is
    // shown as impossible, never tried. Nor is such a date set as a modification time. The disk's
    // own answers stay as the host gave them.
    if (record.recordingDate <= earliestStorableCreationDate()) {
        record.dateRefusal = FileRecord::DateRefusal::BeforeFileTimes;
    } else if (isMoreThanADayAhead(record.recordingDate, now)) {
        record.dateRefusal = FileRecord::DateRefusal::InTheFuture;
    } else {
        record.dateRefusal = FileRecord::DateRefusal::None;
    }
    // A volume that cannot store the date makes the change pointless: it would only fail.
    record.canChangeCreationDate =
        !record.isCreatedSame && record.creationDateStorable().value_or(true);
    if (record.modifiedStr) {
        record.isModifiedSame =
            record.modified.isValid() && sameToTheSecond(record.recordingDate, record.modified);
        record.canChangeModificationTime =
            !record.isModifiedSame && record.modificationTimeSettable().value_or(true);
    }
    // The header is written on any disk that takes writes, whatever it keeps of creation dates.
    if (record.headerDates) {
        record.isHeaderSame = record.headerDates->holds(record.recordingDate);
        record.canChangeMovieHeader = !record.isHeaderSame &&
                                      record.headerDates->cannotWriteReason.isEmpty() &&
                                      record.dateRefusal == FileRecord::DateRefusal::None;
    }
}

} // namespace dalvane::core
