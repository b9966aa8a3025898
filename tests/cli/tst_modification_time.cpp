// dalvane-cli with the modification time as a second date to set (--mtime), on a tmpfs folder, a
// disk that cannot store a creation date, and on a real NTFS volume, which can: what each run
// writes and leaves alone, to the nanosecond, and how undo puts it back.
#include "platform/files/creation_date.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/process_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <grp.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using dalvane::testing::FileSnapshot;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;

namespace {

constexpr int runTimeoutMs = 60'000;
constexpr uid_t nobody = 65534;
// creationdate_colon.mov's recording date, 2024-05-01T09:30:00+09:00.
constexpr time_t recordedSeconds = 1'714'523'400;

enum class Disk { Tmpfs, Ntfs };

using Run = dalvane::testing::ProcessRun;

// As `user` when given: the child drops root before it starts.
Run runCli(const QStringList& arguments, std::optional<uid_t> user = std::nullopt) {
    QProcess process;
    if (user) {
        process.setChildProcessModifier([user] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0) {
                ::_exit(127);
            }
        });
    }
    process.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), arguments);
    return dalvane::testing::finishedRun(process, runTimeoutMs);
}

struct Times {
    timespec accessed{};
    timespec modified{};
};

Times timesOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return {info.st_atim, info.st_mtim};
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QString text(const timespec& time) {
    return QStringLiteral("%1.%2").arg(time.tv_sec).arg(time.tv_nsec, 9, 10, QChar(u'0'));
}

// A modification time with every digit in use, and an access time an hour ahead: a read under
// relatime leaves an access time that is newer than both the modification and the change time
// alone, so any change of it is Dalvane's.
bool setTimes(const QString& path) {
    const timespec times[2] = {{::time(nullptr) + 3600, 123'456'789}, {1'577'934'245, 987'654'321}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A tmpfs of the test's own, made read-only once its movie is in it: needs root.
class ReadOnlyTmpfs {
public:
    ReadOnlyTmpfs() {
        if (::geteuid() != 0) {
            m_skipReason = QStringLiteral("mounting a tmpfs needs root");
            return;
        }
        m_mountPoint = m_dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(m_mountPoint);
        // Open to every user, as a disk is.
        ::chmod(QFile::encodeName(m_dir.path()).constData(), 0755);
        if (::mount("tmpfs", QFile::encodeName(m_mountPoint).constData(), "tmpfs", 0, "size=4m") !=
            0) {
            m_skipReason = QStringLiteral("cannot mount a tmpfs: %1").arg(qt_error_string(errno));
        }
    }
    ~ReadOnlyTmpfs() {
        if (m_skipReason.isEmpty()) {
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
        }
    }
    ReadOnlyTmpfs(const ReadOnlyTmpfs&) = delete;
    ReadOnlyTmpfs& operator=(const ReadOnlyTmpfs&) = delete;

    const QString& skipReason() const { return m_skipReason; }
    const QString& mountPoint() const { return m_mountPoint; }
    bool makeReadOnly() const {
        return ::mount(nullptr, QFile::encodeName(m_mountPoint).constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_mountPoint;
    QString m_skipReason;
};

} // namespace

Q_DECLARE_METATYPE(Disk)

class TestModificationTime : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        QVERIFY(m_tmpfs.isValid());
        m_volume = std::make_unique<NtfsVolume>();
    }

    void init() {
        qputenv("XDG_STATE_HOME",
                QFile::encodeName(m_stateHome.filePath(QString::number(++m_runs))));
    }

    void fix_data() {
        QTest::addColumn<Disk>("disk");
        QTest::addColumn<bool>("mtime");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("status");
        // Without the switch a disk that cannot store a creation date is asked for and not done.
        QTest::newRow("tmpfs") << Disk::Tmpfs << false << 1 << "cannot store";
        QTest::newRow("tmpfs, --mtime") << Disk::Tmpfs << true << 0 << "changed";
        QTest::newRow("NTFS") << Disk::Ntfs << false << 0 << "changed";
        QTest::newRow("NTFS, --mtime") << Disk::Ntfs << true << 0 << "changed";
    }

    // Only what was asked for is written: the creation date where the disk stores one, the
    // modification time only with --mtime, to the recording moment exactly; the content and the
    // access time stay as they were.
    void fix() {
        QFETCH(Disk, disk);
        QFETCH(bool, mtime);
        QFETCH(int, exitCode);
        QFETCH(QString, status);
        const QString movie = copyTo(disk, QStringLiteral("fix"));
        if (movie.isEmpty()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        QVERIFY(setTimes(movie));
        const Times before = timesOf(movie);
        const auto createdBefore = dalvane::files::readCreationDate(movie);
        const QByteArray content = contentsOf(movie);
        QStringList arguments{"fix", movie};
        if (mtime) {
            arguments.insert(1, "--mtime");
        }

        const Run run = runCli(arguments);

        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.section(u'\t', 0, 0), status);
        const Times after = timesOf(movie);
        QVERIFY2(sameTime(after.accessed, before.accessed), qPrintable(text(after.accessed)));
        if (mtime) {
            QCOMPARE(text(after.modified), text(timespec{recordedSeconds, 0}));
        } else {
            QCOMPARE(text(after.modified), text(before.modified));
        }
        QCOMPARE(dalvane::files::readCreationDate(movie),
                 disk == Disk::Ntfs
                     ? std::optional(QDateTime::fromSecsSinceEpoch(recordedSeconds, Qt::UTC))
                     : createdBefore);
        QCOMPARE(contentsOf(movie), content);
    }

    // Over many movies on NTFS both dates hold, read again after the volume was mounted anew:
    // ntfs-3g keeps a modification time only when it is set before the creation date, and loses
    // it as the file is closed otherwise, after any read-back through the open file.
    void bothDatesHoldOnManyMoviesAfterARemount() {
        if (!m_volume->isMounted()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
            QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
        }
        const QString folder = m_volume->mountPoint() + QStringLiteral("/many");
        QVERIFY(QDir().mkpath(folder));
        constexpr int movieCount = 160;
        QStringList movies;
        for (int i = 0; i < movieCount; ++i) {
            movies << QStringLiteral("%1/%2.mov").arg(folder).arg(i, 3, 10, QChar(u'0'));
            QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movies.last()));
        }

        const Run run = runCli({"fix", "--mtime", folder});

        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out.count(QStringLiteral("changed\t")), movieCount);
        QVERIFY(m_volume->remount(NtfsVolume::Access::ReadWrite));
        const auto recorded = QDateTime::fromSecsSinceEpoch(recordedSeconds, Qt::UTC);
        for (const QString& movie : movies) {
            QCOMPARE(text(timesOf(movie).modified), text(timespec{recordedSeconds, 0}));
            QCOMPARE(NtfsVolume::creationTimeByGetfattr(movie), std::optional(recorded));
        }
    }

    void readingLeavesTheAccessTime_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("inspect") << QStringList{"inspect", "--mtime"} << 0;
        // tmpfs cannot store a creation date.
        QTest::newRow("fix --dry-run") << QStringList{"fix", "--dry-run"} << 1;
    }

    // An access time two days old is one a read moves even under relatime; reading a movie is not
    // using it, so it stays.
    void readingLeavesTheAccessTime() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        const QString movie = copyTo(Disk::Tmpfs, QStringLiteral("atime"));
        const timespec old[2] = {{::time(nullptr) - 2 * 86400, 0},
                                 {::time(nullptr) - 3 * 86400, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(movie).constData(), old, 0), 0);
        const Times before = timesOf(movie);

        QCOMPARE(runCli(arguments << movie).exitCode, exitCode);

        QCOMPARE(text(timesOf(movie).accessed), text(before.accessed));
    }

    void undoPutsBackTheModificationTimeToTheNanosecond_data() {
        QTest::addColumn<Disk>("disk");
        QTest::newRow("tmpfs") << Disk::Tmpfs;
        QTest::newRow("NTFS") << Disk::Ntfs;
    }

    // Everything the change touched is as it was before, to the last digit: the modification time,
    // the creation date on NTFS, content, size, inode and attributes. Undoing the undo writes the
    // recording moment again.
    void undoPutsBackTheModificationTimeToTheNanosecond() {
        QFETCH(Disk, disk);
        const QString movie = copyTo(disk, QStringLiteral("undo"));
        if (movie.isEmpty()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        QVERIFY(setTimes(movie));
        const FileSnapshot before = FileSnapshot::of(movie);
        const auto createdBefore = dalvane::files::readCreationTime(movie);
        QCOMPARE(runCli({"fix", "--mtime", movie}).exitCode, 0);
        QCOMPARE(timesOf(movie).modified.tv_sec, recordedSeconds);

        const Run undo = runCli({"undo"});

        QCOMPARE(undo.exitCode, 0);
        QCOMPARE(undo.out, QStringLiteral("restored\t%1\n").arg(movie));
        QCOMPARE(FileSnapshot::of(movie), before);
        QCOMPARE(dalvane::files::readCreationTime(movie), createdBefore);
        const QStringList batches = runCli({"undo", "--list"}).out.trimmed().split(u'\n');
        QCOMPARE(batches.size(), 2);
        QCOMPARE(batches[0].section(u'\t', 3, 3), "undone");

        QCOMPARE(runCli({"undo", batches[1].section(u'\t', 0, 0)}).exitCode, 0);
        QCOMPARE(text(timesOf(movie).modified), text(timespec{recordedSeconds, 0}));
    }

    // Two folders fixed one after the other: the list names each batch's folder and when it began
    // in this computer's time; `undo FOLDER` and `undo MOVIE` take the newest batch that changed
    // it, not the newest of all, and a plain undo says which batch it takes. Each says which dates
    // it put back.
    void undoTakesTheBatchOfTheNamedMovieOrFolder() {
        const QString first = copyTo(Disk::Tmpfs, QStringLiteral("first"));
        const QString second = copyTo(Disk::Tmpfs, QStringLiteral("second"));
        const QString firstFolder = QFileInfo(first).path();
        const QString secondFolder = QFileInfo(second).path();
        QCOMPARE(runCli({"fix", "--mtime", firstFolder}).exitCode, 0);
        QCOMPARE(runCli({"fix", "--mtime", second}).exitCode, 0);
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Tokyo");
        const Run listed = runCli({"undo", "--list"});
        qputenv("TZ", zone);
        const QStringList batches = listed.out.trimmed().split(u'\n');
        QCOMPARE(batches.size(), 2);
        QVERIFY2(batches[0].section(u'\t', 1, 1).endsWith(" +09:00"), qPrintable(listed.out));
        QCOMPARE(batches[0].section(u'\t', 2), "1 of 1 changed\t-\t" + firstFolder);
        QCOMPARE(batches[1].section(u'\t', 4), secondFolder);
        const QString firstBatch = batches[0].section(u'\t', 0, 0);
        const QString secondBatch = batches[1].section(u'\t', 0, 0);

        const Run byFolder = runCli({"undo", firstFolder});

        QCOMPARE(byFolder.exitCode, 0);
        QCOMPARE(byFolder.out, "restored\t" + first + u'\n');
        QVERIFY2(byFolder.err.startsWith("dalvane-cli: undoing batch " + firstBatch + ", begun ") &&
                     byFolder.err.contains(", in " + firstFolder + u'\n') &&
                     byFolder.err.contains("1 of 1 modification times of batch " + firstBatch +
                                           " put back"),
                 qPrintable(byFolder.err));
        QVERIFY(timesOf(second).modified.tv_sec == recordedSeconds);
        const Run again = runCli({"undo", first});
        QCOMPARE(again.exitCode, 1);
        QCOMPARE(again.err,
                 "dalvane-cli: The journal holds no batch to undo that changed " + first + u'\n');

        const Run plain = runCli({"undo"});
        QCOMPARE(plain.exitCode, 0);
        QVERIFY2(plain.err.startsWith("dalvane-cli: undoing batch " + secondBatch + ", begun "),
                 qPrintable(plain.err));
        QCOMPARE(plain.out, "restored\t" + second + u'\n');
    }

    // A modification time set again since the change is not Dalvane's to take back: undo says why
    // and leaves it.
    void undoLeavesAModificationTimeSetSince() {
        const QString movie = copyTo(Disk::Tmpfs, QStringLiteral("since"));
        QCOMPARE(runCli({"fix", "--mtime", movie}).exitCode, 0);
        QVERIFY(setTimes(movie));
        const Times touched = timesOf(movie);

        const Run undo = runCli({"undo"});

        QCOMPARE(undo.exitCode, 1);
        QVERIFY2(undo.err.contains(movie + ": The file has been edited since: its modification "
                                           "time changed."),
                 qPrintable(undo.err));
        QCOMPARE(text(timesOf(movie).modified), text(touched.modified));
    }

    void cannotChangeIsSaidBeforeAnythingIsWritten_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only mount")
            << true << "The disk that holds this file is mounted read-only.";
        QTest::newRow("another user's file")
            << false
            << "This file belongs to another user, and only a file's owner can change "
               "its modification time.";
    }

    // Where the modification time cannot be set either, the movie is one that cannot change, with
    // both reasons, and a fix writes nothing: not even a journal line.
    void cannotChangeIsSaidBeforeAnythingIsWritten() {
        QFETCH(bool, readOnly);
        QFETCH(QString, reason);
        if (::geteuid() != 0) {
            QSKIP("a read-only mount and acting as another user both need root");
        }
        ReadOnlyTmpfs tmpfs;
        if (!tmpfs.skipReason().isEmpty()) {
            QSKIP(qPrintable(tmpfs.skipReason()));
        }
        const QString movie = tmpfs.mountPoint() + QStringLiteral("/clip.mov");
        QVERIFY(QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie));
        QCOMPARE(::chmod(QFile::encodeName(tmpfs.mountPoint()).constData(), 0755), 0);
        std::optional<uid_t> user;
        if (readOnly) {
            QVERIFY(tmpfs.makeReadOnly());
        } else {
            // A clone in a folder closed to other users keeps nobody from the program itself.
            if (runCli({"--version"}, nobody).exitCode != 0) {
                QSKIP("the user nobody cannot run the test's dalvane-cli here: a folder on its "
                      "path is closed to other users");
            }
            // Another user's journal goes where that user may write.
            user = nobody;
            QCOMPARE(::chmod(QFile::encodeName(m_stateHome.path()).constData(), 0755), 0);
            const QString stateHome = m_stateHome.filePath(QStringLiteral("nobody"));
            QVERIFY(QDir().mkpath(stateHome));
            QCOMPARE(::chown(QFile::encodeName(stateHome).constData(), nobody, nobody), 0);
            qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
        }
        const FileSnapshot before = FileSnapshot::of(movie);

        const Run inspect = runCli({"inspect", "--mtime", movie}, user);
        const Run fix = runCli({"fix", "--mtime", movie}, user);

        QCOMPARE(inspect.exitCode, 0);
        const QStringList fields = inspect.out.trimmed().split(u'\t');
        QCOMPARE(fields.value(0), "cannot store");
        QVERIFY2(fields.value(6).contains("cannot store a creation date") &&
                     fields.value(6).endsWith(" The modification time cannot be changed either. " +
                                              reason),
                 qPrintable(inspect.out));
        QCOMPARE(fix.exitCode, 1);
        QCOMPARE(fix.out.section(u'\t', 0, 0), "cannot store");
        QCOMPARE(FileSnapshot::of(movie), before);
        QVERIFY(!QFile::exists(QFile::decodeName(qgetenv("XDG_STATE_HOME")) +
                               "/dalvane/journal.jsonl"));
    }

private:
    // A fresh copy of a movie recorded at 2024-05-01T00:30:00Z in a folder of its own; empty when
    // the disk is not there.
    QString copyTo(Disk disk, const QString& name) {
        if (disk == Disk::Ntfs && !m_volume->isMounted()) {
            return {};
        }
        const QString folder = (disk == Disk::Ntfs ? m_volume->mountPoint() : m_tmpfs.path()) +
                               u'/' + name + QString::number(m_runs);
        const QString movie = folder + QStringLiteral("/clip.mov");
        if (!QDir().mkpath(folder) ||
            !QFile::copy(fixture(QStringLiteral("creationdate_colon.mov")), movie)) {
            return {};
        }
        return movie;
    }

    QTemporaryDir m_stateHome;
    QTemporaryDir m_tmpfs{QStringLiteral("/dev/shm/dalvane-XXXXXX")};
    std::unique_ptr<NtfsVolume> m_volume;
    int m_runs = 0;
};

QTEST_GUILESS_MAIN(TestModificationTime)
#include "tst_modification_time.moc"
