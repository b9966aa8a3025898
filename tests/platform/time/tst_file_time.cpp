/*
 * Checks the conversions between FILETIME tick counts, which count 100 ns steps from 1601, and two
 * other forms: QDateTime, which stops at milliseconds, and the exact seconds-plus-nanoseconds
 * CreationTime. Each table row runs in both directions, so it proves that the two functions undo
 * each other at that point. An instant outside the tick range comes back as std::nullopt, and so
 * does text that is not in the exact form.
 */
#include "platform/time/creation_time.h"
#include "platform/time/file_time.h"

#include <QTest>
#include <limits>
#include <optional>

namespace {

QDateTime utc(int year, int month, int day, int hour, int minute, int second, int msec = 0) {
    return {QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC};
}

} // namespace

class FileTimeTest : public QObject {
    Q_OBJECT

private slots:
    void fileTimeConversion_data() {
        QTest::addColumn<quint64>("ticks");
        QTest::addColumn<QDateTime>("instant");

        QTest::newRow("FILETIME epoch") << Q_UINT64_C(0) << utc(1601, 1, 1, 0, 0, 0);
        QTest::newRow("Unix epoch") << Q_UINT64_C(116444736000000000) << utc(1970, 1, 1, 0, 0, 0);
        // One millisecond is 10,000 ticks, so this is 116444736000000000 - 10000.
        QTest::newRow("last millisecond before 1970")
            << Q_UINT64_C(116444735999990000) << utc(1969, 12, 31, 23, 59, 59, 999);
        // As getfattr showed it for a file that ntfs-3g stamped 2024-05-01T00:30:00Z.
        QTest::newRow("recording date")
            << Q_UINT64_C(0x01da9b5eb367b400) << utc(2024, 5, 1, 0, 30, 0);
    }

    void fileTimeConversion() {
        QFETCH(quint64, ticks);
        QFETCH(QDateTime, instant);

        QCOMPARE(dalvane::time::fromFileTime(ticks), instant);
        QCOMPARE(dalvane::time::toFileTime(instant), std::optional<quint64>(ticks));
    }

    void fileTimeOutOfRange() {
        QCOMPARE(dalvane::time::toFileTime(utc(1600, 12, 31, 23, 59, 59, 999)), std::nullopt);
        QCOMPARE(dalvane::time::toFileTime(QDateTime()), std::nullopt);
        // About 4.6e18 ms is 4.6e22 ticks, while quint64 ends near 1.8e19, so the result must be
        // refused rather than wrapped.
        QCOMPARE(dalvane::time::toFileTime(QDateTime::fromMSecsSinceEpoch(
                     std::numeric_limits<qint64>::max() / 2, Qt::UTC)),
                 std::nullopt);
    }

    void exactCreationTime_data() {
        QTest::addColumn<quint64>("ticks");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<int>("nanoseconds");

        QTest::newRow("FILETIME epoch") << Q_UINT64_C(0) << qint64{-11'644'473'600} << 0;
        // Nanoseconds count forward from the second below: -1 s + 999,999,900 ns is -100 ns, one
        // tick before 1970.
        QTest::newRow("one tick before 1970")
            << Q_UINT64_C(116444735999999999) << qint64{-1} << 999'999'900;
        QTest::newRow("one tick past a millisecond")
            << Q_UINT64_C(0x01da9b5eb367b401) << qint64{1'714'523'400} << 100;
    }

    // Every 100 ns tick survives the way to and from the exact form.
    void exactCreationTime() {
        QFETCH(quint64, ticks);
        QFETCH(qint64, seconds);
        QFETCH(int, nanoseconds);
        const dalvane::time::CreationTime time{seconds, nanoseconds};

        QCOMPARE(dalvane::time::creationTimeFromFileTime(ticks), time);
        QCOMPARE(dalvane::time::fileTimeFromCreationTime(time), std::optional<quint64>(ticks));
    }

    void exactCreationTimeText() {
        // The value is -4.0000001 s, but the text joins the two fields as stored and so starts
        // with -5.
        const dalvane::time::CreationTime time{-5, 999'999'900};
        QCOMPARE(time.toText(), "-5.999999900");
        QCOMPARE(dalvane::time::CreationTime::fromText(time.toText()), std::optional(time));
        // A missing fraction, a fraction of one digit or of ten, and an exponent are each refused.
        for (const char* text :
             {"", "12", "12.5", "1.0000000000", "x.000000000", "1e3.000000000"}) {
            QCOMPARE(dalvane::time::CreationTime::fromText(QString::fromLatin1(text)),
                     std::nullopt);
        }
    }
};

QTEST_GUILESS_MAIN(FileTimeTest)
#include "tst_file_time.moc"
