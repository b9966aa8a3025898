#include "core/movie_status.h"

#include <QTest>

using dalvane::core::FileRecord;
using dalvane::core::MovieStatus;

Q_DECLARE_METATYPE(FileRecord)

class MovieStatusTest : public QObject {
    Q_OBJECT

private slots:
    void decidesFromTheRecord_data();
    void decidesFromTheRecord();
};

namespace {

FileRecord recorded(bool same, bool canChange) {
    FileRecord record;
    record.recordingDate = QDateTime(QDate(2024, 5, 1), QTime(9, 30), Qt::UTC);
    record.recordingDateStr = QStringLiteral("2024-05-01T09:30:00");
    record.timezone = QStringLiteral("Z");
    record.created = same ? record.recordingDate : record.recordingDate.addDays(3);
    record.isCreatedSame = same;
    record.canChangeCreationDate = canChange;
    record.canStoreCreationDate = same || canChange;
    return record;
}

FileRecord withResult(FileRecord record, FileRecord::ChangeResult result) {
    record.changeResult = result;
    return record;
}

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
