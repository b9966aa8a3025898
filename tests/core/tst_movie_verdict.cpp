/*
 * Checks what verdictOf answers for a movie's creation date and modification time under a plan
 * that shifts the recording date, replaces it with a chosen candidate, or both. Each table row
 * holds the host's answers, the plan and the expected outcome; reading() turns the answers into a
 * FileRecord, and the test body builds the plan and judges it at a fixed moment. A second test
 * fills verdicts by hand to check the sentence they give when nothing can change.
 */
#include "core/date_time.h"
#include "core/file_record.h"
#include "core/movie_verdict.h"
#include "core/planned_record.h"
#include "core/recording_date.h"

#include <QtTest>

using dalvane::core::ClockShift;
using dalvane::core::DateVerdict;
using dalvane::core::FileRecord;
using dalvane::core::MovieVerdict;
using dalvane::core::RecordingAdjustment;
using dalvane::core::RecordingEvidence;

namespace {

// Fixed, so that the rows do not depend on the day they run: the 2031 date is in the future, the
// 2026 dates are not, and July 2026 shifted by a year lands half a year ahead.
const QDateTime now(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC);
// In seconds and without leap days, so shifted dates drift a little: 2031-03-01T12:00Z less five
// of these is 2026-03-02T12:00Z. It is 64 bits wide because 500 of them make 15,768,000,000
// seconds.
const qint64 year = qint64{365} * 86400;

// This reason and the next are handed in with the reading and must come back unchanged. The three
// after them are verdictOf's own wording, compared as whole strings.
const QString ext4 = QStringLiteral("ext4 cannot store a creation date.");
const QString otherUser = QStringLiteral("This file belongs to another user.");
const QString future = QStringLiteral("The recording date is more than a day in the future.");
const QString createdBefore1601 =
    QStringLiteral("No file system can store a creation date before 1601.");
const QString modifiedBefore1601 = QStringLiteral("A modification time before 1601 is never set.");

// The text must parse, since the result is dereferenced unchecked; both callers pass over empty
// texts first.
QDateTime instant(const QString& text) {
    return *dalvane::core::parseDateTime(text, dalvane::core::DateTimeForm::Any);
}

// What the host answered for a movie recorded at `recording` (none when empty), created and
// modified 2026-08-01T00:00:00Z unless said otherwise.
FileRecord reading(const QString& recording, const QString& created, int diskStores,
                   bool withModified, bool modifiedSettable) {
    FileRecord read;
    if (!recording.isEmpty()) {
        // The moment and the local text with its zone come from the same string, so they cannot
        // disagree. The string must hold a stamp that findRecordingStamp recognizes.
        const std::optional<dalvane::core::RecordingStamp> stamp =
            dalvane::core::findRecordingStamp(recording);
        read.recording =
            dalvane::core::RecordingDate{instant(recording), stamp->localDateTime, stamp->zone,
                                         QString(dalvane::core::RecordingDate::metadataSource)};
    }
    read.createdStr = created;
    read.created = instant(created);
    // A negative value leaves the answer unset, which is different from a disk that said no.
    if (diskStores >= 0) {
        read.canStoreCreationDate = diskStores == 1;
    }
    if (diskStores == 0) {
        read.cannotStoreReason = ext4;
    }
    // Without this the modification fields stay unset, and the verdict must then have no
    // modification part at all.
    if (withModified) {
        read.modifiedStr = QStringLiteral("2026-08-01T00:00:00Z");
        read.modified = instant(*read.modifiedStr);
        read.canSetModificationTime = modifiedSettable;
        if (!modifiedSettable) {
            read.cannotSetModificationTimeReason = otherUser;
        }
    }
    return read;
}

} // namespace

// The verdict is what a batch would do with each date: the disk's answer first, then the moment's
// own refusal (before 1601, more than a day ahead), judged on the moment the plan writes. The
// reading is never changed for it.
class TestMovieVerdict : public QObject {
    Q_OBJECT

private slots:
    void eachDateUnderEachPlan_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("created");
        // -1: the host did not say; 0: the disk cannot store one; 1: it can.
        QTest::addColumn<int>("diskStores");
        QTest::addColumn<bool>("withModified");
        QTest::addColumn<bool>("modifiedSettable");
        // QTest checks each streamed value's type against its column, so the rows write qint64{0};
        // a plain 0 would be an int.
        QTest::addColumn<qint64>("shift");
        // A candidate chosen instead of the recording read; empty for none.
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("createdChanges");
        QTest::addColumn<QString>("createdWhyNot");
        QTest::addColumn<bool>("modifiedChanges");
        QTest::addColumn<QString>("modifiedWhyNot");

        // The offset matters to the shifts below: this is 13:00 UTC.
        const QString july = QStringLiteral("2026-07-01T15:00:00+02:00");
        const QString later = QStringLiteral("2031-03-01T12:00:00Z");
        const QString old = QStringLiteral("1600-07-01T15:00:00Z");
        const QString august = QStringLiteral("2026-08-01T00:00:00Z");
        // Stands for no recording, no chosen candidate or no reason, depending on the column.
        const QString none;

        // The creation date alone.
        QTest::newRow("NTFS") << july << august << 1 << false << false << qint64{0} << none << true
                              << none << false << none;
        QTest::newRow("the host did not say: able")
            << july << august << -1 << false << false << qint64{0} << none << true << none << false
            << none;
        // Having nothing to change is not a refusal: the date does not change, yet no reason is
        // given and it still counts as possible.
        QTest::newRow("NTFS, already the moment")
            << august << august << 1 << false << false << qint64{0} << none << false << none
            << false << none;
        // From 2026-07-01T13:00Z to 2026-08-01T00:00Z is 31 days less 13 hours, so the shifted
        // moment equals the creation date and nothing is left to change.
        QTest::newRow("NTFS, shifted onto the creation date")
            << july << august << 1 << false << false << qint64{31 * 86400 - 13 * 3600} << none
            << false << none << false << none;
        QTest::newRow("NTFS, future date") << later << august << 1 << false << false << qint64{0}
                                           << none << false << future << false << none;
        // The future check must use the shifted moment: 2031 as read would be refused, but it
        // lands in March 2026.
        QTest::newRow("NTFS, future date shifted back")
            << later << august << 1 << false << false << -5 * year << none << true << none << false
            << none;
        QTest::newRow("NTFS, shifted into the future")
            << july << august << 1 << false << false << year << none << false << future << false
            << none;
        QTest::newRow("NTFS, before 1601") << old << august << 1 << false << false << qint64{0}
                                           << none << false << createdBefore1601 << false << none;
        // Five centuries back from 2026 falls in 1526, so a recording date that is fine as read is
        // refused once shifted.
        QTest::newRow("NTFS, shifted before 1601")
            << july << august << 1 << false << false << -500 * year << none << false
            << createdBefore1601 << false << none;
        // The July recording would be accepted, so the refusal shows that the chosen candidate is
        // the date judged.
        QTest::newRow("NTFS, a future candidate chosen")
            << july << august << 1 << false << false << qint64{0} << later << false << future
            << false << none;
        // The shift applies to the candidate too: 2031 becomes March 2026 and is accepted.
        QTest::newRow("NTFS, a candidate chosen, shifted back")
            << july << august << 1 << false << false << -5 * year << later << true << none << false
            << none;
        QTest::newRow("ext4") << july << august << 0 << false << false << qint64{0} << none << false
                              << ext4 << false << none;
        // Both the disk and the date stand in the way; the disk's reason is the one given.
        QTest::newRow("ext4, future date") << later << august << 0 << false << false << qint64{0}
                                           << none << false << ext4 << false << none;
        QTest::newRow("ext4, future date shifted back")
            << later << august << 0 << false << false << -5 * year << none << false << ext4 << false
            << none;
        // With no moment to write, neither date changes. The disk's refusal is still told, while
        // the modification time, which the host could set, has no reason against it.
        QTest::newRow("no recording") << none << august << 0 << true << true << qint64{0} << none
                                      << false << ext4 << false << none;

        // With the modification time.
        QTest::newRow("NTFS, both dates") << july << august << 1 << true << true << qint64{0}
                                          << none << true << none << true << none;
        // The dates are judged apart: a disk that cannot store a creation date does not hold back
        // the modification time.
        QTest::newRow("ext4, the modification time alone")
            << july << august << 0 << true << true << qint64{0} << none << false << ext4 << true
            << none;
        // Each date has its own reason here, the disk's for the creation date and the moment's for
        // the modification time.
        QTest::newRow("ext4, future date: neither")
            << later << august << 0 << true << true << qint64{0} << none << false << ext4 << false
            << future;
        QTest::newRow("ext4, future date shifted back: the modification time")
            << later << august << 0 << true << true << -5 * year << none << false << ext4 << true
            << none;
        QTest::newRow("ext4, before 1601") << old << august << 0 << true << true << qint64{0}
                                           << none << false << ext4 << false << modifiedBefore1601;
        // The reverse of the ext4 rows: the creation date can change while the host refuses the
        // modification time, and an hour's shift alters neither answer.
        QTest::newRow("another user's file, shifted: the disk's answer stands")
            << july << august << 1 << true << false << qint64{3600} << none << true << none << false
            << otherUser;
    }

    void eachDateUnderEachPlan() {
        QFETCH(QString, recording);
        QFETCH(QString, created);
        QFETCH(int, diskStores);
        QFETCH(bool, withModified);
        QFETCH(bool, modifiedSettable);
        QFETCH(qint64, shift);
        QFETCH(QString, chosen);
        QFETCH(bool, createdChanges);
        QFETCH(QString, createdWhyNot);
        QFETCH(bool, modifiedChanges);
        QFETCH(QString, modifiedWhyNot);

        const FileRecord read =
            reading(recording, created, diskStores, withModified, modifiedSettable);
        // Both parts can be set at once; a zero shift with nothing chosen leaves the recording
        // date as read.
        RecordingAdjustment adjustment{ClockShift{shift}, std::nullopt};
        if (!chosen.isEmpty()) {
            adjustment.chosen =
                RecordingEvidence{QStringLiteral("XMP CreateDate"), chosen, instant(chosen)};
        }
        const MovieVerdict verdict = verdictOf(read, adjustment, now);

        QCOMPARE(verdict.creationDate.canChange, createdChanges);
        // An absent reason is compared as an empty string, so the table needs no separate value
        // for it.
        QCOMPARE(verdict.creationDate.whyNot.value_or(QString()), createdWhyNot);
        // Able unless something refuses; unsaid only where the host said nothing and nothing
        // refuses the moment.
        const std::optional<bool> possible = !createdWhyNot.isEmpty() ? std::optional(false)
                                             : diskStores < 0         ? std::nullopt
                                                                      : std::optional(true);
        QCOMPARE(verdict.creationDate.possible, possible);
        // Checked before the dereferences below, which need the modification part to be there.
        QCOMPARE(verdict.modificationTime.has_value(), withModified);
        if (withModified) {
            QCOMPARE(verdict.modificationTime->canChange, modifiedChanges);
            QCOMPARE(verdict.modificationTime->whyNot.value_or(QString()), modifiedWhyNot);
        }
        // One changeable date is enough for the movie to be changeable. Rows without a
        // modification time expect false for it, so the same formula holds for them.
        QCOMPARE(verdict.canChange(), createdChanges || modifiedChanges);

        // The reading is as the host answered it, whatever the plan made of it.
        QCOMPARE(read.canStoreCreationDate,
                 diskStores < 0 ? std::nullopt : std::optional(diskStores == 1));
        QCOMPARE(read.readRecordingText().isEmpty(), recording.isEmpty());
    }

    // Why nothing changes, in one sentence per date, each said once.
    void cannotChangeReasons() {
        MovieVerdict verdict;
        verdict.creationDate = DateVerdict{false, false, false, ext4};
        // The modification part is still unset here, so the creation date's reason stands alone.
        QCOMPARE(verdict.cannotChangeReason(), ext4);
        // A different reason for each date: both are told, joined by a sentence that names the
        // second date.
        verdict.modificationTime = DateVerdict{false, false, false, otherUser};
        QCOMPARE(verdict.cannotChangeReason(),
                 ext4 + QStringLiteral(" The modification time cannot be changed either. ") +
                     otherUser);
        // The same reason for both dates must not be repeated.
        verdict.modificationTime = DateVerdict{false, false, false, ext4};
        QCOMPARE(verdict.cannotChangeReason(), ext4);
    }
};

QTEST_GUILESS_MAIN(TestMovieVerdict)
#include "tst_movie_verdict.moc"
