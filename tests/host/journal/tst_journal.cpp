// The journal of creation dates replaced, and undo from it: a change and its undo touch only the
// file they opened, the journal trusts nothing on its path, undo finds its files after the volume
// was mounted again, and a batch counts as undone only once every file it changed is back.
#include "host/journal/batch_history.h"
#include "host/journal/change_run.h"
#include "host/journal/journal_file.h"
#include "host/journal/journaled_change.h"
#include "host/journal/undo.h"
#include "platform/files/creation_date.h"
#include "platform/files/dos_attributes.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

using namespace dalvane::host::journal;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::time::CreationTime;
namespace files = dalvane::files;

namespace {

// 2024-05-01T00:30:00Z and 2001-02-03T04:05:06Z.
const CreationTime written{1'714'523'400, 0};
const CreationTime elsewhen{981'173'106, 0};

QString copyMovie(const QString& path) {
    return QFile::copy(fixture("creationdate_colon.mov"), path) ? path : QString();
}

std::optional<CreationTime> createdOf(const QString& path) {
    return files::readCreationTime(path);
}

struct stat statOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

QList<Batch> batchesIn(const JournalFile& journal) {
    JournalContents contents;
    return journal.read(contents) ? QList<Batch>() : batchesOf(contents.records);
}

const Batch* batchNamed(const QList<Batch>& batches, const QString& id) {
    const auto found = std::ranges::find(batches, id, &Batch::id);
    return found == batches.end() ? nullptr : &*found;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The user.DOSATTRIB a Samba server keeps for a file: set as smbd sets it, and read.
bool setShareAttribute(const QString& path, const QByteArray& blob) {
    return ::setxattr(qPrintable(path), files::dosAttributesName, blob.constData(),
                      static_cast<size_t>(blob.size()), 0) == 0;
}

QByteArray shareAttributeOf(const QString& path) {
    QByteArray blob(256, '\0');
    const ssize_t size =
        ::getxattr(qPrintable(path), files::dosAttributesName, blob.data(), blob.size());
    return size < 0 ? QByteArray() : blob.first(size);
}

Intent someIntent(const QString& batchId) {
    Intent intent;
    intent.id = batchId + QStringLiteral("-change");
    intent.batchId = batchId;
    intent.at = QDateTime::currentDateTimeUtc();
    intent.path = QStringLiteral("/movies/%1.mov").arg(batchId);
    return intent;
}

// Moves `path` aside and `other` into its place the first time an intent reaches the disk: what a
// sync client that replaces files by rename does in the moment between the journal and the write.
class SwapAtFlush {
public:
    SwapAtFlush(JournalFile& journal, QString path, QString other)
        : m_path(std::move(path))
        , m_other(std::move(other)) {
        journal.setAfterFlush([this](const Record& record) {
            if (!m_swapped && std::holds_alternative<Intent>(record)) {
                m_swapped = ::rename(qPrintable(m_path), qPrintable(aside())) == 0 &&
                            ::rename(qPrintable(m_other), qPrintable(m_path)) == 0;
            }
        });
    }
    bool swapped() const { return m_swapped; }
    QString aside() const { return m_path + QStringLiteral(".aside"); }

private:
    QString m_path;
    QString m_other;
    bool m_swapped = false;
};

// What a failure of the journal says, or nothing when the call went through.
std::optional<QString> reasonOf(const std::optional<JournalFailure>& failure) {
    return failure ? std::optional(failure->reason) : std::nullopt;
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_volume = std::make_unique<NtfsVolume>();
        QVERIFY(m_journals.isValid());
    }

    // Another movie renamed into the place of the one being changed while the intent is flushed:
    // the intent names the file written, and the other movie keeps its date.
    void changeJournalsTheFileItWrites() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString folder = movieFolder("change");
        const QString movie = copyMovie(folder + "/movie.mov");
        const QString other = copyMovie(folder + "/other.mov");
        QVERIFY(!files::writeCreationTime(other, elsewhen));
        const auto movieBefore = createdOf(movie);
        const ino_t movieInode = statOf(movie).st_ino;
        JournalFile journal = freshJournal();
        const SwapAtFlush swap(journal, movie, other);

        const auto failure = changeCreationDate(journal, movie, written, "batch-1");

        QVERIFY(swap.swapped());
        QVERIFY2(!failure, qPrintable(failure.value_or(files::FileError{}).description));
        QCOMPARE(createdOf(swap.aside()), written);
        QCOMPARE(createdOf(movie), elsewhen);
        const JournaledChange change = batchesIn(journal).at(0).changes.at(0);
        QCOMPARE(change.intent.file.inode, quint64{movieInode});
        QCOMPARE(change.intent.before, movieBefore);
        QCOMPARE(change.outcome->readBack, written);
    }

    // The same swap while undo's intent is flushed: the file undo checked is the one put back.
    void undoWritesTheFileItChecked() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString folder = movieFolder("undo");
        const QString movie = copyMovie(folder + "/movie.mov");
        const QString other = copyMovie(folder + "/other.mov");
        QVERIFY(!files::writeCreationTime(other, elsewhen));
        const auto movieBefore = createdOf(movie);
        JournalFile journal = freshJournal();
        QVERIFY(!changeCreationDate(journal, movie, written, "batch-1"));
        const SwapAtFlush swap(journal, movie, other);

        const auto outcome = undoBatch(journal, "batch-1", "undo-1");

        QVERIFY(swap.swapped());
        const auto& report = std::get<UndoReport>(outcome);
        QCOMPARE(report.files.size(), 1);
        QCOMPARE(report.files[0].result, UndoneFile::Result::Restored);
        QCOMPARE(createdOf(swap.aside()), movieBefore);
        QCOMPARE(createdOf(movie), elsewhen);
    }

    // On a disk that cannot keep a creation date, the one a Samba server shows is changed in its
    // user.DOSATTRIB and undone to the byte: the blob journaled is the blob put back, also one
    // without a create time, which a rewrite in its form could not give back. A blob the server
    // has rewritten since (the archive bit cleared) keeps what the server wrote; only the date
    // goes back. The content never changes, nor the modification time unless the change set it
    // too; then it goes back with the blob.
    void shareAttributeGoesBackToTheByte_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("rewrittenByServer");
        QTest::addColumn<bool>("withModificationTime");

        QTest::newRow("version 5")
            << QByteArray("000005000500000011000000200000001960dba9778edd01") << false << false;
        QTest::newRow("no create time")
            << QByteArray("000005000500000001000000200000000000000000000000") << false << false;
        QTest::newRow("version 3")
            << QByteArray("30783230000003000300000011000000200000000000000000000000000000000000"
                          "0000000000001960dba9778edd010000000000000000")
            << false << false;
        QTest::newRow("with the modification time")
            << QByteArray("000005000500000011000000200000001960dba9778edd01") << false << true;
        QTest::newRow("rewritten by the server since")
            << QByteArray("000005000500000011000000200000001960dba9778edd01") << true << false;
    }

    void shareAttributeGoesBackToTheByte() {
        QFETCH(QByteArray, before);
        QFETCH(bool, rewrittenByServer);
        QFETCH(bool, withModificationTime);
        const QString movie = copyMovie(m_journals.filePath("share.mov"));
        const auto remove = qScopeGuard([&movie] { QFile::remove(movie); });
        const QByteArray blob = QByteArray::fromHex(before);
        if (!setShareAttribute(movie, blob)) {
            QSKIP("The temporary folder's file system keeps no user.* attributes.");
        }
        const std::optional<CreationTime> shownBefore = createdOf(movie);
        QVERIFY(shownBefore);
        const QByteArray content = contentsOf(movie);
        const timespec modified = statOf(movie).st_mtim;
        JournalFile journal = freshJournal();

        const DateFailures failures = changeDates(
            journal, movie,
            {written, withModificationTime ? std::optional(elsewhen) : std::nullopt}, "batch-1");

        QVERIFY2(!failures.creationDate && !failures.modificationTime,
                 qPrintable(failures.creationDate.value_or(files::FileError{}).description));
        QCOMPARE(createdOf(movie), written);
        QCOMPARE(statOf(movie).st_mtim.tv_sec,
                 withModificationTime ? elsewhen.seconds : modified.tv_sec);
        const auto changed = files::decodeDosAttributes(shareAttributeOf(movie));
        QVERIFY(changed);
        QCOMPARE(changed->withCreateTime(0), files::decodeDosAttributes(blob)->withCreateTime(0));
        QCOMPARE(batchesIn(journal).at(0).changes.at(0).intent.shareAttribute, blob);
        QByteArray expected = blob;
        if (rewrittenByServer) {
            files::DosAttributes cleared = *changed;
            cleared.attributes = 0;
            QVERIFY(setShareAttribute(movie, files::encodeDosAttributes(cleared)));
            cleared.createTime = files::decodeDosAttributes(blob)->createTime;
            expected = files::encodeDosAttributes(cleared);
        }

        const auto outcome = undoBatch(journal, "batch-1", "undo-1");

        const auto& report = std::get<UndoReport>(outcome);
        QCOMPARE(report.files.size(), 1);
        QCOMPARE(report.files[0].result, UndoneFile::Result::Restored);
        QCOMPARE(shareAttributeOf(movie).toHex(), expected.toHex());
        QCOMPARE(createdOf(movie), shownBefore);
        QCOMPARE(contentsOf(movie), content);
        QCOMPARE(statOf(movie).st_mtim.tv_sec, modified.tv_sec);
        QCOMPARE(statOf(movie).st_mtim.tv_nsec, modified.tv_nsec);
        QVERIFY(batchNamed(batchesIn(journal), "batch-1")->isUndone());
    }

    // A blob Dalvane cannot decode is never written: the change fails with the reason and the
    // blob stays as it was, to the byte.
    void unknownShareAttributeIsLeftAlone() {
        const QString movie = copyMovie(m_journals.filePath("unknown.mov"));
        const auto remove = qScopeGuard([&movie] { QFile::remove(movie); });
        const QByteArray noNul = QByteArray::fromHex("3078323030");
        if (!setShareAttribute(movie, noNul)) {
            QSKIP("The temporary folder's file system keeps no user.* attributes.");
        }
        JournalFile journal = freshJournal();

        const auto failure = changeCreationDate(journal, movie, written, "batch-1");

        QVERIFY(failure);
        QCOMPARE(failure->description, "The share's attribute is not in a form Dalvane knows.");
        QCOMPARE(shareAttributeOf(movie), noNul);
    }

    void linksOnTheJournalsPathAreNotFollowed_data() {
        QTest::addColumn<QString>("linked");
        QTest::addColumn<QString>("reason");
        QTest::newRow("journal") << "journal.jsonl"
                                 << "is a symbolic link; the journal never follows one";
        QTest::newRow("lock") << "journal.jsonl.lock"
                              << "is a symbolic link; the journal never follows one";
        QTest::newRow("folder") << QString() << "is not a folder but a link or a file";
    }

    // A link at the journal, its lock or its folder is refused with the reason, and whatever it
    // leads to is left as it was.
    void linksOnTheJournalsPathAreNotFollowed() {
        QFETCH(QString, linked);
        QFETCH(QString, reason);
        const QTemporaryDir dir;
        const QString folder = dir.filePath("state/dalvane");
        const QString victim = dir.filePath("victim");
        if (linked.isEmpty()) {
            QVERIFY(QDir().mkpath(victim));
            QVERIFY(QDir().mkpath(dir.filePath("state")));
            QVERIFY(QFile::link(victim, folder));
        } else {
            QVERIFY(QDir().mkpath(folder));
            // Left dangling: a write through it would make the file.
            QVERIFY(QFile::link(victim, folder + u'/' + linked));
        }
        const JournalFile journal(folder + "/journal.jsonl");

        const std::optional<QString> failure = reasonOf(journal.append(someIntent("batch-1")));

        QVERIFY(failure);
        QVERIFY2(failure->contains(reason), qPrintable(*failure));
        QCOMPARE(QDir(victim).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(QFileInfo::exists(victim), linked.isEmpty());
    }

    // Compaction writes a file of its own making: a link planted at any name beside the journal is
    // not written through.
    void compactionMakesAFileOfItsOwn() {
        const QTemporaryDir dir;
        const QString path = dir.filePath("journal.jsonl");
        const QString victim = dir.filePath("victim.txt");
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("precious\n") == 9);
        file.close();
        QVERIFY(QFile::link(victim, path + ".new"));
        const JournalFile journal(path, 2000, 1000);
        for (int batch = 0; batch < 20; ++batch) {
            QVERIFY(!journal.append(someIntent(QStringLiteral("batch-%1").arg(batch))));
        }

        QVERIFY(!journal.compact());

        QCOMPARE(contentsOf(victim), "precious\n");
        QVERIFY(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink());
        QCOMPARE(statOf(path).st_mode & 0777, 0600u);
    }

    // Past its size limit the journal keeps its newest whole batches and stays readable.
    void compactingKeepsTheNewestBatches() {
        const QTemporaryDir dir;
        const QString path = dir.filePath("journal.jsonl");
        const JournalFile journal(path, 2000, 1000);
        for (int batch = 0; batch < 20; ++batch) {
            QVERIFY(!journal.append(someIntent(QStringLiteral("batch-%1").arg(batch))));
        }
        QVERIFY(QFileInfo(path).size() > 2000);

        QVERIFY(!journal.compact());

        JournalContents contents;
        QVERIFY(!journal.read(contents));
        QVERIFY(contents.warnings.isEmpty());
        QVERIFY(QFileInfo(path).size() <= 1000);
        QVERIFY(contents.records.size() >= 2);
        QCOMPARE(batchIdOf(contents.records.constLast()), "batch-19");
        QCOMPARE(batchIdOf(contents.records.constFirst()),
                 QStringLiteral("batch-%1").arg(20 - contents.records.size()));
    }

    void aPipeInTheJournalsPlaceIsRefusedAtOnce_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("journal") << "journal.jsonl";
        QTest::newRow("lock") << "journal.jsonl.lock";
    }

    // A pipe would block an open until someone writes to it: it is refused instead, for reading
    // and for writing.
    void aPipeInTheJournalsPlaceIsRefusedAtOnce() {
        QFETCH(QString, name);
        const QTemporaryDir dir;
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(name)).constData(), 0600), 0);
        const JournalFile journal(dir.filePath("journal.jsonl"));

        const std::optional<QString> appended = reasonOf(journal.append(someIntent("batch-1")));
        JournalContents contents;
        const std::optional<QString> read = reasonOf(journal.read(contents));

        QVERIFY(appended);
        QVERIFY2(appended->contains(name + " is not a regular file"), qPrintable(*appended));
        if (name == "journal.jsonl") {
            QVERIFY(read);
            QVERIFY2(read->contains("is not a regular file"), qPrintable(*read));
        }
    }

    // A folder that another user owns could hold anything of theirs: nothing is written in it.
    void aFolderOfAnotherUserIsRefused() {
        if (::geteuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        const QTemporaryDir dir;
        const QString folder = dir.filePath("dalvane");
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
        const JournalFile journal(folder + "/journal.jsonl");

        const std::optional<QString> failure = reasonOf(journal.append(someIntent("batch-1")));

        QVERIFY(failure);
        QVERIFY2(failure->contains("belongs to another user"), qPrintable(*failure));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A line past the limit is skipped with a warning like a damaged one, and the records around
    // them still serve.
    void longAndDamagedLinesAreSkipped() {
        const QTemporaryDir dir;
        const QString path = dir.filePath("journal.jsonl");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(toLine(someIntent("batch-1")) + '\n');
        file.write(QByteArray(JournalFile::maxLineBytes + 1, 'x') + '\n');
        file.write("{\"record\":\"intent\",\"id\"\n");
        file.write(toLine(someIntent("batch-2")));
        file.close();

        JournalContents contents;
        QVERIFY(!JournalFile(path).read(contents));

        QCOMPARE(contents.records.size(), 2);
        QCOMPARE(batchIdOf(contents.records[1]), "batch-2");
        QCOMPARE(contents.warnings,
                 (QStringList{path + ", line 2: longer than 64 KiB, not a journal record, skipped",
                              path + ", line 3: not a journal record, skipped"}));
    }

    // Lines written before the volume and the undone change were kept still read; new lines keep
    // both.
    void earlierLinesAreStillRead() {
        const QByteArray earlier =
            R"({"record":"intent","id":"1","batch":"b","at":"2024-05-01T00:30:00.000Z",)"
            R"("path":"/m.mov","device":"2049","inode":"12","size":100,)"
            R"("modified":"1714523400.500000000","before":null,"after":"1714523400.000000000"})";
        const auto read = fromLine(earlier);
        QVERIFY(read && std::holds_alternative<Intent>(*read));
        const auto& intent = std::get<Intent>(*read);
        QCOMPARE(intent.file, (files::FileIdentity{2049, 12, 100, 1'714'523'400'500'000'000}));
        QVERIFY(intent.volume.isEmpty() && intent.undoes.isEmpty());

        Intent now = intent;
        now.volume = "uuid:0123-4567";
        now.undoes = "0";
        const auto again = fromLine(toLine(now));
        QVERIFY(again);
        QCOMPARE(std::get<Intent>(*again).volume, now.volume);
        QCOMPARE(std::get<Intent>(*again).undoes, now.undoes);
        QCOMPARE(std::get<Intent>(*again).file, now.file);
        QVERIFY(!intent.shareAttribute);

        // A share's attribute, to the byte, NULs and all; bytes that are not base64 spoil the line.
        now.shareAttribute =
            QByteArray::fromHex("000005000500000011000000200000001960dba9778edd01");
        QCOMPARE(std::get<Intent>(*fromLine(toLine(now))).shareAttribute, now.shareAttribute);
        QByteArray damaged = toLine(now);
        damaged.replace("AAAFAAUAAAAR", "AAAFAAU*AAAR");
        QVERIFY(damaged != toLine(now));
        QVERIFY(!fromLine(damaged));
    }

    // A batch that shifted its movies' times keeps its shift in a line of its own before its first
    // change; a batch without one, and every batch of a journal from before shifts were kept, has
    // none. A note whose shift is damaged is skipped like any damaged line, and a note alone makes
    // no batch.
    void aBatchKeepsItsShift() {
        const QByteArray note = toLine(BatchNote{"shifted", QDateTime::currentDateTimeUtc(),
                                                 dalvane::core::ClockShift{-(3600 + 17)}});
        QVERIFY2(note.contains(R"("shift":"-01:00:17")"), note.constData());
        QVERIFY(!fromLine(QByteArray(note).replace("-01:00:17", "an hour")));
        const QList<Record> records{*fromLine(note), someIntent("shifted"), someIntent("plain"),
                                    BatchNote{"never begun", QDateTime::currentDateTimeUtc(),
                                              dalvane::core::ClockShift{60}}};
        const QList<Batch> batches = batchesOf(records);
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches[0].shift, std::optional(dalvane::core::ClockShift{-(3600 + 17)}));
        QCOMPARE(batches[1].shift, std::nullopt);
    }

    // The volume is plugged out and in again and comes back under another device number: undo
    // knows its files by the volume's name, inode, size and modification time, and puts the date
    // back.
    void undoAfterTheVolumeIsMountedAgain() {
        NtfsVolume volume;
        if (!volume.isMounted()) {
            QSKIP(qPrintable(volume.skipReason()));
        }
        const QString movie = copyMovie(volume.mountPoint() + "/replug.mov");
        const auto before = createdOf(movie);
        const JournalFile journal = freshJournal();
        QVERIFY(!changeCreationDate(journal, movie, written, "batch-1"));
        QVERIFY(!batchesIn(journal).at(0).changes.at(0).intent.volume.isEmpty());
        const dev_t deviceBefore = statOf(movie).st_dev;

        std::unique_ptr<NtfsVolume> meanwhile;
        QVERIFY2(volume.remount(NtfsVolume::Access::ReadWrite,
                                [&meanwhile] { meanwhile = std::make_unique<NtfsVolume>(); }),
                 qPrintable(volume.skipReason()));
        if (statOf(movie).st_dev == deviceBefore) {
            QSKIP("the system gave the volume its device number again");
        }

        const auto outcome = undoBatch(journal, "batch-1", "undo-1");

        const auto& report = std::get<UndoReport>(outcome);
        QCOMPARE(report.files.size(), 1);
        QVERIFY2(report.files[0].result == UndoneFile::Result::Restored,
                 qPrintable(report.files[0].reason));
        QCOMPARE(createdOf(movie), before);
    }

    // One file of three was dated again since: undo puts two back, the batch is partly undone and
    // stays the one a plain undo takes, and once its last file is back (here by hand) it is undone
    // and the older batch comes next.
    void aPartlyUndoneBatchIsUndoneNext() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString folder = movieFolder("partly");
        const JournalFile journal = freshJournal();
        const QString older = copyMovie(folder + "/older.mov");
        QVERIFY(!changeCreationDate(journal, older, written, "batch-0"));
        QStringList movies;
        QList<std::optional<CreationTime>> before;
        for (const char* name : {"a", "b", "c"}) {
            movies << copyMovie(folder + u'/' + QLatin1String(name) + ".mov");
            before << createdOf(movies.constLast());
            QVERIFY(!changeCreationDate(journal, movies.constLast(), written, "batch-1"));
        }
        QVERIFY(!files::writeCreationTime(movies[2], elsewhen));

        const auto first = std::get<UndoReport>(undoBatch(journal, {}, "undo-1"));

        QCOMPARE(first.batchId, "batch-1");
        QCOMPARE(first.files.size(), 3);
        QCOMPARE(first.files[0].result, UndoneFile::Result::Refused);
        const Batch* batch = batchNamed(batchesIn(journal), "batch-1");
        QCOMPARE(batch->undoneCount(), 2);
        QVERIFY(!batch->isUndone());

        QVERIFY(!files::writeCreationTime(movies[2], *before[2]));
        const auto second = std::get<UndoReport>(undoBatch(journal, {}, "undo-2"));

        QCOMPARE(second.batchId, "batch-1");
        QCOMPARE(second.files.size(), 1);
        QCOMPARE(second.files[0].path, movies[2]);
        QCOMPARE(second.files[0].result, UndoneFile::Result::Unchanged);
        QVERIFY(batchNamed(batchesIn(journal), "batch-1")->isUndone());
        QCOMPARE(std::get<UndoReport>(undoBatch(journal, {}, "undo-3")).batchId, "batch-0");
        for (qsizetype i = 0; i < movies.size(); ++i) {
            QCOMPARE(createdOf(movies[i]), before[i]);
        }
    }

    // A second undo of a batch asked while the first is under way waits for it, then finds
    // nothing left to undo: one undo batch, never two.
    void twoUndosOfOneBatchTakeTurns() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString folder = movieFolder("turns");
        JournalFile journal = freshJournal();
        for (const char* name : {"a", "b"}) {
            QVERIFY(!changeCreationDate(journal,
                                        copyMovie(folder + u'/' + QLatin1String(name) + ".mov"),
                                        written, "batch-1"));
        }
        const JournalFile second(journal.path());
        std::optional<std::variant<UndoReport, UndoFailure>> secondOutcome;
        std::thread secondUndo;
        journal.setAfterFlush([&](const Record&) {
            if (!secondUndo.joinable()) {
                secondUndo = std::thread(
                    [&] { secondOutcome = undoBatch(second, "batch-1", "undo-second"); });
            }
        });

        const auto firstOutcome = undoBatch(journal, "batch-1", "undo-first");
        secondUndo.join();

        QCOMPARE(std::get<UndoReport>(firstOutcome).files.size(), 2);
        QVERIFY(secondOutcome && std::holds_alternative<UndoFailure>(*secondOutcome));
        QVERIFY2(std::get<UndoFailure>(*secondOutcome).reason.contains("nothing left to undo"),
                 qPrintable(std::get<UndoFailure>(*secondOutcome).reason));
        const QList<Batch> batches = batchesIn(journal);
        QCOMPARE(std::ranges::count(batches, QStringLiteral("batch-1"), &Batch::undoOf), 1);
    }

    // A batch journaled with its plan is stopped dead (the journal copied as a kill would leave it)
    // before its first write, between two writes, and after its last write but before its
    // outcomes: every file has its old date or its new one, and undo from that journal puts back
    // exactly the files that were written.
    void planStoppedAtAnyPointCanBeUndone_data() {
        QTest::addColumn<int>("writtenCount");
        QTest::newRow("between the intents and the first write") << 0;
        QTest::newRow("between two writes") << 2;
        QTest::newRow("before the outcomes") << 3;
    }

    void planStoppedAtAnyPointCanBeUndone() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        QFETCH(int, writtenCount);
        const QString folder = movieFolder(QStringLiteral("stopped-%1").arg(writtenCount));
        QList<PlannedWrite> writes;
        QList<std::optional<CreationTime>> before;
        for (const char* name : {"a", "b", "c"}) {
            writes.append({copyMovie(folder + u'/' + QLatin1String(name) + ".mov"), written, {}});
            before.append(createdOf(writes.constLast().path));
        }
        const JournalFile journal = freshJournal();
        const QString killed = journal.path() + ".killed";
        {
            ChangeRun run(journal);
            run.plan("batch-1", writes);
            QCOMPARE(contentsOf(journal.path()).count("\"record\":\"intent\""), 3);
            for (int i = 0; i < writtenCount; ++i) {
                std::optional<PinnedChange> change = run.take("batch-1", writes.at(i));
                QVERIFY(change);
                Outcome outcome;
                QVERIFY(!changePinned(journal, *change, outcome));
                run.settle(outcome);
            }
            QVERIFY(QFile::copy(journal.path(), killed));
        }
        for (int i = 0; i < writes.size(); ++i) {
            QCOMPARE(createdOf(writes.at(i).path), i < writtenCount ? written : before.at(i));
        }
        const JournalFile left(killed);
        QCOMPARE(batchesIn(left).at(0).interruptedCount(), 3);

        const auto undone = undoBatch(left, "batch-1", "undo-1");

        const auto& report = std::get<UndoReport>(undone);
        QCOMPARE(
            std::ranges::count(report.files, UndoneFile::Result::Restored, &UndoneFile::result),
            writtenCount);
        QCOMPARE(
            std::ranges::count(report.files, UndoneFile::Result::Unchanged, &UndoneFile::result),
            3 - writtenCount);
        for (int i = 0; i < writes.size(); ++i) {
            QCOMPARE(createdOf(writes.at(i).path), before.at(i));
        }
    }

    // A file given another date between the plan and its write is journaled again before it is
    // written, so undo puts back the date it had just before the write; a file the batch never
    // reached is no part of it.
    void dateChangedSinceThePlanIsJournaledAgain() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString folder = movieFolder("replanned");
        const QList<PlannedWrite> writes{{copyMovie(folder + "/a.mov"), written, {}},
                                         {copyMovie(folder + "/b.mov"), written, {}}};
        const JournalFile journal = freshJournal();
        ChangeRun run(journal);
        run.plan("batch-1", writes);
        QVERIFY(!files::writeCreationTime(writes[0].path, elsewhen));
        std::optional<PinnedChange> change = run.take("batch-1", writes[0]);
        QVERIFY(change);
        Outcome outcome;
        QVERIFY(!changePinned(journal, *change, outcome));
        run.settle(outcome);
        run.finish();

        const QList<Batch> batches = batchesIn(journal);
        QCOMPARE(batches.size(), 1);
        QCOMPARE(batches[0].changes.size(), 1);
        QCOMPARE(batches[0].changes[0].intent.before, elsewhen);
        QVERIFY(std::holds_alternative<UndoReport>(undoBatch(journal, "batch-1", "undo-1")));
        QCOMPARE(createdOf(writes[0].path), elsewhen);
    }

    // Both dates of a movie on NTFS are changed, and its creation date is then put back by hand:
    // the journal holds the modification time the movie had, to the nanosecond; undo puts back
    // that time alone, and the batch counts as undone; undoing the undo writes the new time again
    // and leaves the creation date.
    void undoPutsBackTheDatesThatAreStillTheOnesWritten() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString movie = copyMovie(movieFolder("both") + "/movie.mov");
        const timespec times[2] = {{0, UTIME_OMIT}, {1'577'934'245, 987'654'300}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(movie).constData(), times, 0), 0);
        const auto createdBefore = createdOf(movie);
        const JournalFile journal = freshJournal();

        const DateFailures failures =
            changeDates(journal, movie, NewDates{written, written}, "batch-1");

        QVERIFY(!failures.creationDate && !failures.modificationTime);
        QCOMPARE(statOf(movie).st_mtim.tv_sec, written.seconds);
        QCOMPARE(statOf(movie).st_mtim.tv_nsec, 0);
        const Intent intent = batchesIn(journal).at(0).changes.at(0).intent;
        QCOMPARE(intent.file.modifiedNs, qint64{1'577'934'245'987'654'300});
        QCOMPARE(intent.modifiedAfter, std::optional(written));
        QVERIFY(!files::writeCreationTime(movie, *createdBefore));

        const auto undone = std::get<UndoReport>(undoBatch(journal, "batch-1", "undo-1"));

        QCOMPARE(undone.files.size(), 1);
        QVERIFY2(undone.files[0].result == UndoneFile::Result::Restored,
                 qPrintable(undone.files[0].reason));
        QCOMPARE(statOf(movie).st_mtim.tv_sec, 1'577'934'245);
        QCOMPARE(statOf(movie).st_mtim.tv_nsec, 987'654'300);
        QCOMPARE(createdOf(movie), createdBefore);
        QVERIFY(batchNamed(batchesIn(journal), "batch-1")->isUndone());

        const auto redone = std::get<UndoReport>(undoBatch(journal, "undo-1", "undo-2"));

        QCOMPARE(redone.files.size(), 1);
        QCOMPARE(redone.files[0].result, UndoneFile::Result::Restored);
        QCOMPARE(statOf(movie).st_mtim.tv_sec, written.seconds);
        QCOMPARE(createdOf(movie), createdBefore);
    }

private:
    JournalFile freshJournal() {
        return JournalFile(m_journals.filePath(QStringLiteral("%1/journal.jsonl").arg(++m_count)));
    }

    QString movieFolder(const QString& name) const {
        const QString folder = m_volume->mountPoint() + u'/' + name;
        return QDir().mkpath(folder) ? folder : QString();
    }

    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_journals;
    int m_count = 0;
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
