/*
 * Checks which single status movieStatus gives a file record. Each table row builds its record
 * with small helpers that set the dates, the storage answer, the batch result or the read failure,
 * and one test body compares the answer. The rows also fix the precedence: a batch result
 * outweighs both a read failure and the dates, and a known recording date outweighs a read
 * failure.
 */
#include "core/movie_status.h"
#include "core/planned_record.h"

#include <QTest>

using dalvane::core::FileRecord;
using dalvane::core::MovieStatus;
using dalvane::core::RecordingDate;
using dalvane::core::verdictOf;

Q_DECLARE_METATYPE(FileRecord)

class MovieStatusTest : public QObject {
    Q_OBJECT

private slots:
    void decidesFromTheRecord_data();
    void decidesFromTheRecord();
};

namespace {

// The disk is able when either flag is set, so only recorded(false, false) has one that refuses,
// and recorded(true, false) matches because its dates are equal.
FileRecord recorded(bool same, bool canChange) {
    FileRecord record;
    const QDateTime moment(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    record.recording =
        RecordingDate{moment, QStringLiteral("2024-05-01T09:30:00"), QStringLiteral("Z"),
                      QString(dalvane::core::RecordingDate::metadataSource)};
    record.created = same ? moment : moment.addDays(3);
    record.canStoreCreationDate = same || canChange;
    // Computed last, because verdictOf reads the dates and the storage answer set above.
    record.verdict = verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    return record;
}

// The verdict stays as recorded() computed it; only the batch result is added.
FileRecord withResult(FileRecord record, FileRecord::ChangeResult result) {
    record.changeResult = result;
    return record;
}

// Without an argument the record has no recording date either, which is what makes it count as
// unreadable.
FileRecord unreadable(FileRecord record = {}) {
    record.unreadableReason = QStringLiteral("Input/output error");
    return record;
}

} // namespace

void MovieStatusTest::decidesFromTheRecord_data() {
    QTest::addColumn<FileRecord>("record");
    QTest::addColumn<MovieStatus>("status");
    QTest::newRow("no recording date") << FileRecord() << MovieStatus::NoRecordingDate;
    QTest::newRow("already matches") << recorded(true, false) << MovieStatus::AlreadyMatches;
    QTest::newRow("would change") << recorded(false, true) << MovieStatus::WouldChange;
    QTest::newRow("cannot store") << recorded(false, false) << MovieStatus::CannotStore;
    QTest::newRow("unreadable") << unreadable() << MovieStatus::Unreadable;
    QTest::newRow("unreadable past its recording date")
        << unreadable(recorded(false, true)) << MovieStatus::WouldChange;
    // What a batch did outweighs what the dates say: a failed change leaves the movie changeable.
    QTest::newRow("changed") << withResult(recorded(true, false), FileRecord::ChangeResult::Changed)
                             << MovieStatus::Changed;
    QTest::newRow("failed") << withResult(recorded(false, true), FileRecord::ChangeResult::Failed)
                            << MovieStatus::Failed;
    QTest::newRow("failed on a reread it cannot read")
        << withResult(unreadable(), FileRecord::ChangeResult::Failed) << MovieStatus::Failed;
}

void MovieStatusTest::decidesFromTheRecord() {
    QFETCH(FileRecord, record);
    QFETCH(MovieStatus, status);
    QCOMPARE(dalvane::core::movieStatus(record), status);
}

QTEST_APPLESS_MAIN(MovieStatusTest)
#include "tst_movie_status.moc"
