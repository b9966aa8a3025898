// A camera's clock corrected: the shift's forms, the moment a shifted or anchored movie gets, and
// the record a plan with a shift or a chosen candidate sees.
#include "core/clock_shift.h"
#include "core/date_time.h"
#include "core/movie_status.h"
#include "core/planned_record.h"
#include "core/recording_comparison.h"

#include <QtTest>

using dalvane::core::AnchorTime;
using dalvane::core::ClockShift;
using dalvane::core::FileRecord;
using dalvane::core::RecordingAdjustment;
using dalvane::core::RecordingEvidence;

namespace {

// A movie as the service reads it: recorded at `recording` (local time and zone as written),
// created at `created` (UTC).
FileRecord movie(const QString& recording, const QString& created) {
    const std::optional<dalvane::core::RecordingStamp> stamp =
        dalvane::core::findRecordingStamp(recording);
    FileRecord record;
    record.recordingDate =
        *dalvane::core::parseDateTime(recording, dalvane::core::DateTimeForm::Any);
    record.recordingDateStr = stamp->localDateTime;
    record.timezone = stamp->zone;
    record.recordingSource = QString(FileRecord::metadataSource);
    record.createdStr = created;
    record.created = *dalvane::core::parseDateTime(created, dalvane::core::DateTimeForm::Any);
    record.isCreatedSame = record.created == record.recordingDate;
    record.canChangeCreationDate = !record.isCreatedSame;
    record.canStoreCreationDate = true;
    return record;
}

const QDateTime now(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC);

} // namespace

class TestClockShift : public QObject {
    Q_OBJECT

private slots:
    void shiftTexts_data() {
        QTest::addColumn<QString>("given");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("an hour") << "+01:00" << qint64{3600} << "+01:00:00"
                                 << "+ 1 h";
        QTest::newRow("no sign") << "1:00" << qint64{3600} << "+01:00:00"
                                 << "+ 1 h";
        QTest::newRow("negative") << "-02:30" << qint64{-9000} << "-02:30:00"
                                  << "\u2212 2 h 30 min";
        QTest::newRow("seconds") << "+00:00:17" << qint64{17} << "+00:00:17"
                                 << "+ 17 s";
        QTest::newRow("years off") << "-227760:00" << qint64{-227760} * 3600 << "-227760:00:00"
                                   << "\u2212 227760 h";
        QTest::newRow("zero") << "+00:00" << qint64{0} << "+00:00:00"
                              << "+ 0 s";
    }
    void shiftTexts() {
        QFETCH(QString, given);
        const std::optional<ClockShift> shift = ClockShift::fromText(given);
        QVERIFY(shift);
        QTEST(shift->seconds, "seconds");
        QTEST(shift->text(), "text");
        QTEST(shift->spokenText(), "spoken");
        QCOMPARE(ClockShift::fromText(shift->text()), shift);
    }

    void badShiftsAndAnchorsAreRefused() {
        for (const char* bad : {"", "+1", "01", "+01:60", "+01:00:60", "+1h", "++01:00",
                                "+01:00:00:00", "+1234567:00", " +01:00", "+01:00 "}) {
            QVERIFY2(!ClockShift::fromText(QString::fromLatin1(bad)), bad);
        }
        for (const char* bad :
             {"", "2026-07-01", "2026-07-01 15:00:00", "2026-13-01T15:00:00", "2026-02-30T15:00:00",
              "2026-07-01T25:00:00", "2026-07-01T15:00:00+24:00", "2026-07-01T15:00:00.5",
              "2026-07-01T15:00:00+0200", "2026-07-01T15:00"}) {
            QVERIFY2(!AnchorTime::fromText(QString::fromLatin1(bad)), bad);
        }
    }

    // The moment each movie gets: the recording moved by the shift, written in the zone it was
    // recorded in; the dates are judged against it.
    void shiftedMoments_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("shift");
        QTest::addColumn<QString>("becomes");
        QTest::addColumn<QString>("utc");
        QTest::newRow("positive") << "2026-07-01T15:00:00+02:00"
                                  << "+01:00"
                                  << "2026-07-01T16:00:00+02:00"
                                  << "2026-07-01T14:00:00Z";
        QTest::newRow("negative") << "2026-07-01T15:00:00-04:00"
                                  << "-02:30"
                                  << "2026-07-01T12:30:00-04:00"
                                  << "2026-07-01T16:30:00Z";
        QTest::newRow("across midnight") << "2026-12-31T23:30:00-05:00"
                                         << "+01:00"
                                         << "2027-01-01T00:30:00-05:00"
                                         << "2027-01-01T05:30:00Z";
        QTest::newRow("back across midnight") << "2026-03-01T00:15:00Z"
                                              << "-00:30"
                                              << "2026-02-28T23:45:00Z"
                                              << "2026-02-28T23:45:00Z";
        // Elapsed time: an hour after 01:30 CET on the night clocks go forward is 02:30 in the
        // offset written, which is 03:30 CEST, the same instant.
        QTest::newRow("across a DST change") << "2026-03-29T01:30:00+01:00"
                                             << "+01:00"
                                             << "2026-03-29T02:30:00+01:00"
                                             << "2026-03-29T01:30:00Z";
        QTest::newRow("seconds") << "2026-07-01T15:00:50+09:00"
                                 << "+00:00:17"
                                 << "2026-07-01T15:01:07+09:00"
                                 << "2026-07-01T06:01:07Z";
        QTest::newRow("compact offset") << "2026-07-01T15:00:00+0530"
                                        << "-00:00:01"
                                        << "2026-07-01T14:59:59+0530"
                                        << "2026-07-01T09:29:59Z";
    }
    void shiftedMoments() {
        QFETCH(QString, recording);
        QFETCH(QString, shift);
        QFETCH(QString, utc);
        // Created at the shifted moment: the shift is what makes it the same.
        const FileRecord read = movie(recording, utc);
        const RecordingAdjustment adjustment{*ClockShift::fromText(shift), {}};
        const FileRecord planned = plannedRecord(read, adjustment, now);
        QTEST(planned.recordingText(), "becomes");
        QCOMPARE(dalvane::core::formatInternetDateTime(planned.recordingDate), utc);
        QCOMPARE(planned.recordedText, recording);
        QVERIFY(planned.isCreatedSame);
        QVERIFY(!planned.canChangeCreationDate);
        QVERIFY(read.canChangeCreationDate);
        QCOMPARE(planned.adjustment, std::optional(adjustment));
        // Without the shift the plan is the record read.
        QCOMPARE(plannedRecord(read, RecordingAdjustment{}, now).toVariantMap(),
                 read.toVariantMap());
    }

    // The anchor's true time less its recording moment is the shift; a time without an offset is
    // read in the zone the movie was recorded in.
    void anchors_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("truly");
        QTest::addColumn<QString>("shift");
        QTest::newRow("an hour behind") << "2026-07-01T15:00:00+02:00"
                                        << "2026-07-01T16:00:00"
                                        << "+01:00:00";
        QTest::newRow("ahead, across midnight") << "2026-01-01T00:10:05Z"
                                                << "2025-12-31T23:58:00"
                                                << "-00:12:05";
        QTest::newRow("with its offset") << "2026-07-01T15:00:00+02:00"
                                         << "2026-07-01T10:00:00-04:00"
                                         << "+01:00:00";
        QTest::newRow("across a DST change") << "2026-03-29T01:30:00+01:00"
                                             << "2026-03-29T03:30:00+02:00"
                                             << "+01:00:00";
        QTest::newRow("years, never set") << "2000-01-01T00:00:00Z"
                                          << "2026-07-01T12:00:00Z"
                                          << "+232284:00:00";
    }
    void anchors() {
        QFETCH(QString, recording);
        QFETCH(QString, truly);
        const FileRecord read = movie(recording, QStringLiteral("2026-08-01T00:00:00Z"));
        const std::optional<AnchorTime> anchor = AnchorTime::fromText(truly);
        QVERIFY(anchor);
        const QDateTime moment = anchor->moment(*dalvane::core::zoneOffsetSeconds(*read.timezone));
        const ClockShift shift = ClockShift::between(read.recordingDate, moment);
        QTEST(shift.text(), "shift");
        // Planned with it, the anchor movie gets exactly its true moment.
        QCOMPARE(plannedRecord(read, {shift, {}}, now).recordingDate, moment);
    }

    void zonesMakeOneShift() {
        // Camera on home time (UTC+1) during a trip to New York in summer (UTC-4).
        QCOMPARE(ClockShift::betweenZones(3600, -4 * 3600).text(), "-05:00:00");
        QCOMPARE(ClockShift::betweenZones(-4 * 3600, 5 * 3600 + 1800).text(), "+09:30:00");
    }

    // What a plan can do with a movie's creation date, by the disk's answer, the recording date
    // and the shift: the disk's refusal always holds and always gives its own reason; a date's
    // refusal holds only for the moment it was made for.
    void shiftedDatesAgainstTheDisk_data() {
        QTest::addColumn<QString>("recording");
        QTest::addColumn<bool>("diskCanStore");
        QTest::addColumn<qint64>("shift");
        QTest::addColumn<bool>("canChange");
        QTest::addColumn<QString>("reason");
        const QString ext4 = QStringLiteral("ext4 cannot store a creation date.");
        const QString future =
            QStringLiteral("The recording date is more than a day in the future.");
        const QString before1601 =
            QStringLiteral("No file system can store a creation date before 1601.");
        const qint64 year = qint64{365} * 86400;
        QTest::newRow("NTFS, future date")
            << "2031-03-01T12:00:00Z" << true << qint64{0} << false << future;
        QTest::newRow("NTFS, future date shifted back")
            << "2031-03-01T12:00:00Z" << true << -5 * year << true << QString();
        QTest::newRow("NTFS, shifted into the future")
            << "2026-07-01T15:00:00Z" << true << year << false << future;
        QTest::newRow("NTFS, shifted before 1601")
            << "1700-07-01T15:00:00Z" << true << -100 * year << false << before1601;
        QTest::newRow("ext4") << "2026-07-01T15:00:00Z" << false << qint64{0} << false << ext4;
        QTest::newRow("ext4, shifted")
            << "2026-07-01T15:00:00Z" << false << qint64{60} << false << ext4;
        QTest::newRow("ext4, future date")
            << "2031-03-01T12:00:00Z" << false << qint64{0} << false << ext4;
        QTest::newRow("ext4, future date shifted back")
            << "2031-03-01T12:00:00Z" << false << -5 * year << false << ext4;
    }

    void shiftedDatesAgainstTheDisk() {
        QFETCH(QString, recording);
        QFETCH(bool, diskCanStore);
        QFETCH(qint64, shift);
        QFETCH(bool, canChange);
        QFETCH(QString, reason);
        FileRecord read = movie(recording, QStringLiteral("2026-08-01T00:00:00Z"));
        read.canStoreCreationDate = diskCanStore;
        if (!diskCanStore) {
            read.cannotStoreReason = QStringLiteral("ext4 cannot store a creation date.");
        }
        dalvane::core::compareWithRecording(read, now);
        const FileRecord planned = plannedRecord(read, {ClockShift{shift}, {}}, now);
        QCOMPARE(planned.canChangeCreationDate, canChange);
        QCOMPARE(planned.creationDateStorable(), std::optional(canChange));
        QCOMPARE(planned.creationDateUnstorableReason().value_or(QString()), reason);
        QCOMPARE(planned.toVariantMap().value(QString(FileRecord::canStoreCreationDateKey)),
                 QVariant(canChange));
        // The disk's answer is the host's, whatever the plan did to the date.
        QCOMPARE(planned.canStoreCreationDate, std::optional(diskCanStore));
    }

    // A candidate chosen among conflicting evidence is the recording, in its own zone, and the
    // conflict no longer stops the change; a shift moves it like any other.
    void chosenCandidate() {
        FileRecord read;
        read.createdStr = QStringLiteral("2026-08-01T00:00:00Z");
        read.created = QDateTime(QDate(2026, 8, 1), QTime(0, 0), Qt::UTC);
        read.canStoreCreationDate = true;
        read.conflict = true;
        read.conflictText = QStringLiteral("they differ");
        const RecordingEvidence xmp{QStringLiteral("XMP CreateDate"),
                                    QStringLiteral("2026-07-01T15:00:00+02:00"),
                                    QDateTime(QDate(2026, 7, 1), QTime(13, 0), Qt::UTC)};
        const RecordingEvidence gps{QStringLiteral("GPS time"), QStringLiteral("260701150000"),
                                    QDateTime(QDate(2026, 7, 1), QTime(15, 0), Qt::UTC)};
        read.evidence = {xmp, gps};
        QCOMPARE(dalvane::core::movieStatus(read), dalvane::core::MovieStatus::Conflict);

        const FileRecord byXmp = plannedRecord(read, {{}, xmp}, now);
        QCOMPARE(byXmp.recordingText(), "2026-07-01T15:00:00+02:00");
        QCOMPARE(byXmp.recordingSource, std::optional(xmp.source));
        QVERIFY(!byXmp.conflict);
        QCOMPARE(dalvane::core::movieStatus(byXmp), dalvane::core::MovieStatus::WouldChange);

        const FileRecord byGps = plannedRecord(read, {ClockShift{-60}, gps}, now);
        QCOMPARE(byGps.recordingText(), "2026-07-01T14:59:00Z");
        QCOMPARE(byGps.recordedText, "2026-07-01T15:00:00Z");
    }

    // An anchor applies to the movies of its camera where the metadata names one, else to all.
    void anchorScope() {
        FileRecord sony;
        sony.camera = QStringLiteral("Sony ILCE-7M3");
        FileRecord phone;
        phone.camera = QStringLiteral("Apple iPhone 15");
        const FileRecord unnamed;
        const QList<std::pair<QString, FileRecord>> records{
            {"/a.mp4", sony}, {"/b.mov", phone}, {"/c.mp4", sony}, {"/d.mp4", unnamed}};
        QCOMPARE(dalvane::core::anchorScope(records, "/c.mp4"), (QStringList{"/a.mp4", "/c.mp4"}));
        QCOMPARE(dalvane::core::anchorScope(records, "/d.mp4"),
                 (QStringList{"/a.mp4", "/b.mov", "/c.mp4", "/d.mp4"}));
    }
};

QTEST_GUILESS_MAIN(TestClockShift)
#include "tst_clock_shift.moc"
