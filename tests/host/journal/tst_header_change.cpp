// The date written into a movie's header, journaled and undone byte for byte: on the disk of the
// temporary folder (ext4 or tmpfs, which keep no creation date a user can set) and on NTFS. A
// change stopped anywhere is undoable; a header changed since is left alone.
#include "host/journal/batch_history.h"
#include "host/journal/header_change.h"
#include "host/journal/journal_file.h"
#include "host/journal/undo.h"
#include "platform/files/regular_file.h"
#include "tests/support/box_builder.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>

using namespace dalvane::host::journal;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
namespace files = dalvane::files;

namespace {

// 2024-05-01T07:30:00Z: the moment written.
const QDateTime moment(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC);
// A modification time to the nanosecond (NTFS keeps 100 ns ticks).
constexpr timespec modified{1'577'934'245, 987'654'300};

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct stat statOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool setModified(const QString& path, timespec time) {
    const timespec times[2] = {{0, UTIME_OMIT}, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool sameModified(const QString& path, timespec time) {
    const timespec now = statOf(path).st_mtim;
    return now.tv_sec == time.tv_sec && now.tv_nsec == time.tv_nsec;
}

QList<Batch> batchesIn(const JournalFile& journal) {
    JournalContents contents;
    return journal.read(contents) ? QList<Batch>() : batchesOf(contents.records);
}

HeaderChange change(const JournalFile& journal, const QString& path, const QString& batchId) {
    auto opened = files::RegularFile::open(path);
    if (const auto* failure = std::get_if<files::FileError>(&opened)) {
        return {*failure, false, {}};
    }
    return changeMovieHeader(journal, std::get<files::RegularFile>(opened), path, moment,
                             ChangeOf{batchId, {}, {}});
}

UndoneFile::Result undoneAs(const JournalFile& journal, const QString& batchId,
                            QString* reason = nullptr) {
    const auto undone = undoBatch(journal, batchId, QStringLiteral("undo-") + batchId);
    const auto* report = std::get_if<UndoReport>(&undone);
    if (report == nullptr || report->files.size() != 1) {
        return UndoneFile::Result::Failed;
    }
    if (reason != nullptr) {
        *reason = report->files[0].reason;
    }
    return report->files[0].result;
}

// The journal's lines up to the first outcome: what a process killed after its intent left.
QString cutBeforeOutcome(const JournalFile& journal) {
    QByteArray kept;
    for (const QByteArray& line : contentsOf(journal.path()).split('\n')) {
        if (line.contains("\"record\":\"outcome\"")) {
            break;
        }
        kept += line + '\n';
    }
    const QString path = journal.path() + QStringLiteral(".killed");
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size() ? path : QString();
}

bool writeAt(const QString& path, qint64 offset, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset) &&
           file.write(bytes) == bytes.size();
}

} // namespace

class TestHeaderChange : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_volume = std::make_unique<NtfsVolume>();
        QVERIFY(m_journals.isValid());
    }

    // Only the header's bytes change, the size and modification time stay, and undo gives back the
    // very file. Once undone, the batch counts as undone and a second undo finds nothing to do.
    void changedAndUndoneByteForByte_data() {
        QTest::addColumn<bool>("onNtfs");
        QTest::addColumn<QString>("movie");
        QTest::newRow("temporary folder, co64") << false << "co64.mov";
        QTest::newRow("temporary folder, fragmented") << false << "fragmented.mp4";
        QTest::newRow("NTFS, moov first") << true << "moov_first.mov";
        QTest::newRow("NTFS, two texts") << true << "two_formats.mov";
    }

    void changedAndUndoneByteForByte() {
        QFETCH(bool, onNtfs);
        QFETCH(QString, movie);
        const QString path = copied(movie, onNtfs);
        if (path.isEmpty()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QByteArray before = contentsOf(path);
        const JournalFile journal = freshJournal();

        const HeaderChange done = change(journal, path, QStringLiteral("batch-1"));

        QVERIFY2(!done.failure, qPrintable(done.failure.value_or(files::FileError{}).description));
        QVERIFY(done.written);
        const QByteArray after = contentsOf(path);
        QCOMPARE(after.size(), before.size());
        QVERIFY(after != before);
        QVERIFY(sameModified(path, modified));
        const Intent intent = batchesIn(journal).at(0).changes.at(0).intent;
        QByteArray expected = before;
        for (const HeaderBytes& range : intent.headerBytes) {
            QCOMPARE(before.mid(range.offset, range.before.size()), range.before);
            expected.replace(range.offset, range.after.size(), range.after);
        }
        QVERIFY(after == expected);
        // Written again, it holds the moment already: nothing more is journaled.
        QVERIFY(!change(journal, path, QStringLiteral("batch-2")).written);
        QCOMPARE(batchesIn(journal).size(), 1);

        QCOMPARE(undoneAs(journal, QStringLiteral("batch-1")), UndoneFile::Result::Restored);

        QVERIFY(contentsOf(path) == before);
        QVERIFY(sameModified(path, modified));
        QVERIFY(batchesIn(journal).at(0).isUndone());
        QVERIFY(std::holds_alternative<UndoFailure>(
            undoBatch(journal, QStringLiteral("batch-1"), QStringLiteral("undo-again"))));
    }

    // A change killed after its intent reached the disk, with none, some or all of its ranges
    // written and the modification time moved by the write: undo gives back the very file with
    // the time it had.
    void changeCutShortIsUndoable_data() {
        QTest::addColumn<int>("rangesWritten");
        QTest::newRow("before the first write") << 0;
        QTest::newRow("between two writes") << 2;
        QTest::newRow("after the last write") << -1;
    }

    void changeCutShortIsUndoable() {
        QFETCH(int, rangesWritten);
        const QString path = copied(QStringLiteral("co64.mov"), false);
        const QByteArray before = contentsOf(path);
        const JournalFile journal = freshJournal();
        QVERIFY(change(journal, path, QStringLiteral("batch-1")).written);
        const QList<HeaderBytes> ranges = batchesIn(journal).at(0).changes.at(0).intent.headerBytes;
        QVERIFY(ranges.size() > 2);
        // The file as the killed change left it.
        const qsizetype written = rangesWritten < 0 ? ranges.size() : rangesWritten;
        for (qsizetype index = 0; index < ranges.size(); ++index) {
            const HeaderBytes& range = ranges.at(index);
            QVERIFY(writeAt(path, range.offset, index < written ? range.after : range.before));
        }
        const JournalFile killed(cutBeforeOutcome(journal));
        QCOMPARE(batchesIn(killed).at(0).interruptedCount(), 1);

        QString reason;
        const UndoneFile::Result result = undoneAs(killed, QStringLiteral("batch-1"), &reason);

        QVERIFY2(result ==
                     (written == 0 ? UndoneFile::Result::Unchanged : UndoneFile::Result::Restored),
                 qPrintable(reason));
        QVERIFY(contentsOf(path) == before);
        if (written > 0) {
            QVERIFY(sameModified(path, modified));
        }
        QVERIFY(batchesIn(killed).at(0).isUndone());
    }

    // Bytes of the header that are no longer the ones written, or a file edited since, are left
    // as they are, with the reason.
    void undoLeavesAChangedHeaderAlone_data() {
        QTest::addColumn<bool>("keepModified");
        QTest::addColumn<QString>("reason");
        QTest::newRow("header rewritten, time put back") << true << "changed again since";
        QTest::newRow("header rewritten") << false << "edited since";
    }

    void undoLeavesAChangedHeaderAlone() {
        QFETCH(bool, keepModified);
        QFETCH(QString, reason);
        const QString path = copied(QStringLiteral("header_only.mp4"), false);
        const JournalFile journal = freshJournal();
        QVERIFY(change(journal, path, QStringLiteral("batch-1")).written);
        const HeaderBytes range = batchesIn(journal).at(0).changes.at(0).intent.headerBytes.at(0);
        QVERIFY(writeAt(path, range.offset, QByteArray(range.after.size(), '\x07')));
        if (keepModified) {
            QVERIFY(setModified(path, modified));
        }
        const QByteArray edited = contentsOf(path);

        QString why;
        QCOMPARE(undoneAs(journal, QStringLiteral("batch-1"), &why), UndoneFile::Result::Refused);

        QVERIFY2(why.contains(reason), qPrintable(why));
        QVERIFY(contentsOf(path) == edited);
    }

    // A compressed header, or none, is refused with the reason before anything is journaled.
    void unwritableMovieIsRefusedFirst_data() {
        using namespace dalvane::media::box_builder;
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::newRow("compressed")
            << movie({box("cmov", {box("dcom", QByteArray("zlib")), box("cmvd", be32(0))})})
            << "Cannot write into this movie: Its movie header is compressed";
        QTest::newRow("no movie") << box("mdat", QByteArray(64, '\x01'))
                                  << "Cannot write into this movie: It has no movie header.";
    }

    void unwritableMovieIsRefusedFirst() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString path = m_journals.filePath(QStringLiteral("crafted.mov"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const JournalFile journal = freshJournal();

        const HeaderChange done = change(journal, path, QStringLiteral("batch-1"));

        QVERIFY(done.failure);
        QVERIFY2(done.failure->description.startsWith(reason),
                 qPrintable(done.failure->description));
        QVERIFY(!QFile::exists(journal.path()));
        QVERIFY(contentsOf(path) == bytes);
    }

    // A range's bytes survive the journal's line whole; a line whose ranges do not pair up is none.
    void headerBytesRoundTrip() {
        Intent intent;
        intent.id = QStringLiteral("change");
        intent.batchId = QStringLiteral("batch");
        intent.at = QDateTime::currentDateTimeUtc();
        intent.path = QStringLiteral("/movies/a.mov");
        intent.setsCreationDate = false;
        intent.headerBytes = {
            {40, QByteArray("\x00\x01\x02\x03", 4), QByteArray("\xff\0\n\"", 4)},
            {4'000'000'000, "2024-05-01T09:30:00+0900", "2024-05-01T16:30:00+0900"}};
        const QByteArray line = toLine(intent);
        const std::optional<Record> read = fromLine(line);
        QVERIFY(read);
        QCOMPARE(std::get<Intent>(*read).headerBytes, intent.headerBytes);
        QVERIFY(!fromLine(QByteArray(line).replace("AAECAw==", "AAEC")));
    }

private:
    JournalFile freshJournal() {
        return JournalFile(m_journals.filePath(QStringLiteral("%1/journal.jsonl").arg(++m_count)));
    }

    // A copy of the fixture with a known modification time, on NTFS or in the temporary folder;
    // empty when NTFS is wanted and cannot be mounted.
    QString copied(const QString& movie, bool onNtfs) {
        if (onNtfs && !m_volume->isMounted()) {
            return {};
        }
        const QString folder = (onNtfs ? m_volume->mountPoint() : m_journals.path()) +
                               QStringLiteral("/movies-%1").arg(++m_count);
        const QString path = folder + u'/' + movie;
        if (!QDir().mkpath(folder) || !QFile::copy(fixture(movie), path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) ||
            !setModified(path, modified)) {
            return {};
        }
        return path;
    }

    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_journals;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(TestHeaderChange)
#include "tst_header_change.moc"
