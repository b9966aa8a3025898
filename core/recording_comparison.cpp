#include "core/recording_comparison.h"

#include "core/recording_date.h"

namespace dalvane::core {

namespace {

const QString beforeFileTimesReason =
    QStringLiteral("No file system can store a creation date before 1601.");
const QString modificationBeforeFileTimesReason =
    QStringLiteral("A modification time before 1601 is never set.");
const QString futureReason = QStringLiteral("The recording date is more than a day in the future.");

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

// A refusal this judgement made for another moment; the volume's own answers are kept.
void forgetRefusal(FileRecord& record) {
    if (record.cannotStoreReason == beforeFileTimesReason ||
        record.cannotStoreReason == futureReason) {
        record.canStoreCreationDate = true;
        record.cannotStoreReason.reset();
    }
    if (record.cannotSetModificationTimeReason == modificationBeforeFileTimesReason ||
        record.cannotSetModificationTimeReason == futureReason) {
        record.canSetModificationTime = true;
        record.cannotSetModificationTimeReason.reset();
    }
}

} // namespace

void compareWithRecording(FileRecord& record, const QDateTime& now) {
    forgetRefusal(record);
    record.isCreatedSame =
        record.created.isValid() && sameToTheSecond(record.recordingDate, record.created);
    // No file system takes a creation date before 1601, where NTFS's and SMB's count begins (and
    // its very start means "no date"), and the host refuses one in the future: such a change is
    // shown as impossible, never tried. Nor is such a date set as a modification time.
    const auto refuse = [&record](const QString& creationDateReason,
                                  const QString& modificationTimeReason) {
        record.canStoreCreationDate = false;
        record.cannotStoreReason = creationDateReason;
        if (record.modifiedStr) {
            record.canSetModificationTime = false;
            record.cannotSetModificationTimeReason = modificationTimeReason;
        }
    };
    if (record.recordingDate <= earliestStorableCreationDate()) {
        refuse(beforeFileTimesReason, modificationBeforeFileTimesReason);
    } else if (isMoreThanADayAhead(record.recordingDate, now)) {
        refuse(futureReason, futureReason);
    }
    // A volume that cannot store the date makes the change pointless: it would only fail.
    record.canChangeCreationDate =
        !record.isCreatedSame && record.canStoreCreationDate.value_or(true);
    if (record.modifiedStr) {
        record.isModifiedSame =
            record.modified.isValid() && sameToTheSecond(record.recordingDate, record.modified);
        record.canChangeModificationTime =
            !record.isModifiedSame && record.canSetModificationTime.value_or(true);
    }
}

} // namespace dalvane::core
