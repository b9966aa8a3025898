// A camera's clock corrected: the shift's forms, the moment a shifted or anchored movie gets, and
// the record a plan with a shift or a chosen candidate sees.
#include "core/clock_shift.h"
#include "core/date_time.h"
#include "core/movie_status.h"
#include "core/planned_record.h"

#include <QtTest>

using dalvane::core::AnchorTime;
using dalvane::core::ClockShift;
using dalvane::core::FileRecord;
using dalvane::core::RecordingAdjustment;
using dalvane::core::RecordingEvidence;

namespace {

const QDateTime now(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC);

// A movie as the service reads it: recorded at `recording` (local time and zone as written),
// created at `created` (UTC).
FileRecord movie(const QString& recording, const QString& created) {
    const std::optional<dalvane::core::RecordingStamp> stamp =
        dalvane::core::findRecordingStamp(recording);
    FileRecord record;
    record.recording = dalvane::core::RecordingDate{
        *dalvane::core::parseDateTime(recording, dalvane::core::DateTimeForm::Any),
        stamp->localDateTime, stamp->zone, QString(dalvane::core::RecordingDate::metadataSource)};
    record.createdStr = created;
    record.created = *dalvane::core::parseDateTime(created, dalvane::core::DateTimeForm::Any);
    record.canStoreCreationDate = true;
    record.verdict = dalvane::core::verdictOf(record, {}, now);
    return record;
}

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
        QTEST(planned.verdict.recordingText(), "becomes");
        QCOMPARE(dalvane::core::formatInternetDateTime(planned.verdict.recording->instant), utc);
        QCOMPARE(planned.verdict.recordedText, recording);
        QVERIFY(planned.verdict.creationDate.same);
        QVERIFY(!planned.verdict.creationDate.canChange);
        QVERIFY(read.verdict.creationDate.canChange);
        QCOMPARE(planned.verdict.adjustment, std::optional(adjustment));
        // The reading is the plan's input, never its output.
        QCOMPARE(planned.readRecordingText(), read.readRecordingText());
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
        const QDateTime moment =
            anchor->moment(*dalvane::core::zoneOffsetSeconds(read.recording->zone));
        const std::optional<dalvane::core::ShiftReach> reach =
            dalvane::core::ShiftReach::anchoredOn(read, *anchor);
        QVERIFY(reach);
        QTEST(reach->shift.text(), "shift");
        // Planned with it, the anchor movie gets exactly its true moment.
        QCOMPARE(plannedRecord(read, {reach->shift, {}}, now).verdict.recording->instant, moment);
    }

    void zonesMakeOneShift() {
        // Camera on home time (UTC+1) during a trip to New York in summer (UTC-4).
        QCOMPARE(ClockShift::betweenZones(3600, -4 * 3600).text(), "-05:00:00");
        QCOMPARE(ClockShift::betweenZones(-4 * 3600, 5 * 3600 + 1800).text(), "+09:30:00");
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
        read.verdict = dalvane::core::verdictOf(read, {}, now);
        QCOMPARE(dalvane::core::movieStatus(read), dalvane::core::MovieStatus::Conflict);

        const FileRecord byXmp = plannedRecord(read, {{}, xmp}, now);
        QCOMPARE(byXmp.verdict.recordingText(), "2026-07-01T15:00:00+02:00");
        QCOMPARE(byXmp.verdict.recording->source, xmp.source);
        QVERIFY(!byXmp.verdict.conflict);
        QVERIFY(read.conflict);
        QCOMPARE(dalvane::core::movieStatus(byXmp), dalvane::core::MovieStatus::WouldChange);

        const FileRecord byGps = plannedRecord(read, {ClockShift{-60}, gps}, now);
        QCOMPARE(byGps.verdict.recordingText(), "2026-07-01T14:59:00Z");
        QCOMPARE(byGps.verdict.recordedText, "2026-07-01T15:00:00Z");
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
