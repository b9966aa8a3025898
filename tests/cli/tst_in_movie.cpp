// dalvane-cli with the date written into the movie (--in-movie), on the temporary folder's disk
// (which keeps no creation date a user can set) and on a real NTFS volume: the header's times as
// exiftool and ffprobe read them, only the header's bytes changed, the movie still decodes, undo
// gives back the very file, and a movie changed after it was read, or killed mid-batch, is never
// left broken.
#include "platform/media/movie_header_dates.h"
#include "tests/support/box_builder.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/process_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
namespace media = dalvane::media;

namespace {

constexpr int runTimeoutMs = 60'000;
// A modification time with every digit in use (NTFS keeps 100 ns ticks).
constexpr timespec modified{1'577'934'245, 987'654'300};

using Run = dalvane::testing::ProcessRun;

Run runTool(const QString& program, const QStringList& arguments) {
    return dalvane::testing::runProcess(program, arguments, runTimeoutMs);
}

Run runCli(const QStringList& arguments) {
    return runTool(QStringLiteral(DALVANE_CLI_EXECUTABLE), arguments);
}

QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool setModified(const QString& path) {
    const timespec times[2] = {{0, UTIME_OMIT}, modified};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

bool keepsModified(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim.tv_sec == modified.tv_sec && info.st_mtim.tv_nsec == modified.tv_nsec;
}

// The byte ranges of the movie's header dates, as the file is before a change.
QList<std::pair<qint64, qint64>> headerRanges(const QString& path) {
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const media::HeaderDates dates = media::findHeaderDates(descriptor, QFileInfo(path).size());
    ::close(descriptor);
    QList<std::pair<qint64, qint64>> ranges;
    for (const media::HeaderTimeField& field : dates.fields) {
        ranges.append({field.offset, field.offset + field.width});
    }
    for (const media::HeaderDateText& text : dates.texts) {
        ranges.append({text.offset, text.offset + text.text.size()});
    }
    return ranges;
}

// Every byte where `after` differs from `before`, as cmp -l lists them (1-based), lies in one of
// the ranges; nothing when cmp cannot be run.
QString bytesOutside(const QString& before, const QString& after,
                     const QList<std::pair<qint64, qint64>>& ranges) {
    const Run cmp = runTool(QStringLiteral("cmp"), {"-l", before, after});
    if (cmp.exitCode != 1) {
        return QStringLiteral("cmp -l exited with %1: %2").arg(cmp.exitCode).arg(cmp.err);
    }
    for (const QString& line : cmp.out.split(u'\n', Qt::SkipEmptyParts)) {
        const qint64 offset = line.simplified().section(u' ', 0, 0).toLongLong() - 1;
        const bool inside = std::ranges::any_of(ranges, [offset](const auto& range) {
            return offset >= range.first && offset < range.second;
        });
        if (!inside) {
            return QStringLiteral("byte %1 changed outside the header's dates").arg(offset);
        }
    }
    return {};
}

// "2024:05:01 07:30:00" for each of the QuickTime header times exiftool reads.
QString exiftoolTimes(const QString& path) {
    return runTool(QStringLiteral("exiftool"),
                   {"-s3", "-QuickTime:CreateDate", "-Track1:TrackCreateDate",
                    "-Track1:MediaCreateDate", path})
        .out.simplified();
}

QString ffprobeCreationTime(const QString& path) {
    return runTool(QStringLiteral("ffprobe"),
                   {"-v", "error", "-show_entries", "format_tags=creation_time", "-of",
                    "default=nw=1:nk=1", path})
        .out.trimmed();
}

QString decodeErrors(const QString& path) {
    const Run run =
        runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-f", "null", "-"});
    return run.exitCode == 0 ? run.err : QStringLiteral("ffmpeg exited with %1").arg(run.exitCode);
}

std::optional<QDateTime> ntfsCreationTime(const QString& path) {
    quint64 ticks = 0;
    if (::getxattr(QFile::encodeName(path).constData(), "system.ntfs_crtime", &ticks,
                   sizeof ticks) != sizeof ticks) {
        return std::nullopt;
    }
    return QDateTime(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(ticks / 10'000'000));
}

QString toolsMissing() {
    for (const char* tool : {"exiftool", "ffprobe", "ffmpeg", "cmp"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            return QStringLiteral("%1 is not installed").arg(QLatin1String(tool));
        }
    }
    return {};
}

QJsonObject jsonOf(const QString& line) {
    return QJsonDocument::fromJson(line.toUtf8()).object();
}

} // namespace

class TestInMovie : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_stateHome.isValid());
        QVERIFY(m_movies.isValid());
        m_volume = std::make_unique<NtfsVolume>();
    }

    void init() {
        qputenv("XDG_STATE_HOME",
                QFile::encodeName(m_stateHome.filePath(QString::number(++m_runs))));
    }

    // A GoPro whose header holds the camera's local time and an iPhone movie moved by a shift get
    // the moment in UTC in every header; the key text keeps its own zone. The file keeps its size
    // and modification time, only the header's bytes change, it still decodes, and undo gives back
    // the very file. On NTFS the creation date lands too, and goes back too.
    void fixAndUndo_data() {
        QTest::addColumn<bool>("onNtfs");
        QTest::addColumn<QString>("movie");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("keyText");
        // Header 09:30 in the camera's local time, TZON +02:00.
        QTest::newRow("GoPro, temporary folder")
            << false << "gopro_local.mp4" << QStringList{"--fallback"} << "2024:05:01 07:30:00"
            << QString();
        QTest::newRow("GoPro, NTFS") << true << "gopro_local.mp4" << QStringList{"--fallback"}
                                     << "2024:05:01 07:30:00" << QString();
        // 2021-03-14T15:09:26+01:00, an hour behind.
        QTest::newRow("iPhone shifted, temporary folder")
            << false << "phone_layout.mov" << QStringList{"--shift=+01:00"} << "2021:03:14 15:09:26"
            << "2021:03:14 16:09:26+01:00";
        QTest::newRow("iPhone shifted, NTFS")
            << true << "phone_layout.mov" << QStringList{"--shift=+01:00"} << "2021:03:14 15:09:26"
            << "2021:03:14 16:09:26+01:00";
        // 64-bit chunk offsets, moov at the end; a fragmented movie.
        QTest::newRow("co64") << false << "co64.mov" << QStringList{"--shift=-00:30"}
                              << "2024:05:01 00:00:00"
                              << "2024:05:01 09:00:00+09:00";
        QTest::newRow("fragmented")
            << false << "fragmented.mp4" << QStringList{"--fallback", "--shift=+01:00"}
            << "2023:06:10 09:15:30" << QString();
    }

    void fixAndUndo() {
        QFETCH(bool, onNtfs);
        QFETCH(QString, movie);
        QFETCH(QStringList, options);
        QFETCH(QString, utc);
        QFETCH(QString, keyText);
        if (const QString missing = toolsMissing(); !missing.isEmpty()) {
            QSKIP(qPrintable(missing));
        }
        const QString path = copied(movie, onNtfs);
        if (path.isEmpty()) {
            QSKIP(qPrintable(m_volume->skipReason()));
        }
        const QString original = m_movies.filePath(QStringLiteral("original-%1").arg(m_runs));
        QVERIFY(QFile::copy(path, original));
        const QByteArray before = contentsOf(path);
        const auto ranges = headerRanges(path);
        QVERIFY(!ranges.isEmpty());

        const std::optional<QDateTime> createdBefore = ntfsCreationTime(path);

        const Run fix = runCli(QStringList{"fix", "--in-movie"} + options + QStringList{path});

        QVERIFY2(fix.exitCode == 0, qPrintable(fix.out + fix.err));
        QVERIFY2(fix.out.startsWith(QStringLiteral("changed")), qPrintable(fix.out));
        QCOMPARE(exiftoolTimes(path), (QStringList{utc, utc, utc}.join(u' ')));
        if (!keyText.isEmpty()) {
            QCOMPARE(runTool(QStringLiteral("exiftool"), {"-s3", "-Keys:CreationDate", path})
                         .out.trimmed(),
                     keyText);
        }
        QCOMPARE(ffprobeCreationTime(path),
                 QDateTime::fromString(utc, QStringLiteral("yyyy:MM:dd HH:mm:ss"))
                         .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
                     QStringLiteral(".000000Z"));
        QCOMPARE(QFileInfo(path).size(), before.size());
        QCOMPARE(bytesOutside(original, path, ranges), QString());
        QCOMPARE(decodeErrors(path), QString());
        QVERIFY(keepsModified(path));
        const QDateTime moment =
            QDateTime::fromString(utc, QStringLiteral("yyyy:MM:dd HH:mm:ss")).toUTC();
        if (onNtfs) {
            QCOMPARE(ntfsCreationTime(path),
                     std::optional(QDateTime(moment.date(), moment.time(), Qt::UTC)));
        }

        // Read again, a header put in UTC beside a zone tag that calls it local is taken as UTC:
        // a second run leaves it as it is.
        if (!options.join(u' ').contains(QStringLiteral("--shift"))) {
            const QByteArray changed = contentsOf(path);
            const Run again =
                runCli(QStringList{"fix", "--in-movie"} + options + QStringList{path});
            QVERIFY2(again.out.startsWith(QStringLiteral("same")), qPrintable(again.out));
            QVERIFY(contentsOf(path) == changed);
        }

        const Run undo = runCli({"undo"});

        QVERIFY2(undo.exitCode == 0, qPrintable(undo.out + undo.err));
        // The movie once, its header and its creation date together.
        QCOMPARE(undo.out.count(QStringLiteral("restored\t")), 1);
        QVERIFY2(undo.err.contains(QStringLiteral(" dates of batch ")), qPrintable(undo.err));
        QVERIFY(contentsOf(path) == before);
        QVERIFY(keepsModified(path));
        if (onNtfs) {
            QCOMPARE(ntfsCreationTime(path), createdBefore);
        }
    }

    // inspect says what the header holds now and what it will hold; --json adds the header's keys
    // and leaves every other key as it was. Without --in-movie nothing of the header is shown.
    void inspectShowsTheHeader() {
        const QString path = copied(QStringLiteral("gopro_local.mp4"), false);

        const Run table = runCli({"inspect", "--fallback", "--in-movie", path});
        const Run plain = runCli({"inspect", "--fallback", "--json", path});
        const Run json = runCli({"inspect", "--fallback", "--in-movie", "--json", path});

        QVERIFY2(table.exitCode == 0, qPrintable(table.out + table.err));
        QVERIFY2(table.out.trimmed().endsWith(
                     QStringLiteral("(header 2024-05-01T09:30:00Z -> 2024-05-01T07:30:00Z)")),
                 qPrintable(table.out));
        const QJsonObject without = jsonOf(plain.out);
        const QJsonObject with = jsonOf(json.out);
        for (auto key = without.begin(); key != without.end(); ++key) {
            QCOMPARE(with.value(key.key()), key.value());
        }
        QVERIFY(!without.contains(QStringLiteral("movieHeaderTimes")));
        QCOMPARE(with.value(QStringLiteral("movieHeaderNewTime")).toString(),
                 QStringLiteral("2024-05-01T07:30:00Z"));
        QCOMPARE(with.value(QStringLiteral("canChangeMovieHeader")).toBool(), true);
        QCOMPARE(with.value(QStringLiteral("movieHeaderTimes"))
                     .toArray()
                     .at(0)
                     .toObject()
                     .value(QStringLiteral("time"))
                     .toString(),
                 QStringLiteral("2024-05-01T09:30:00Z"));
        QVERIFY(with.value(QStringLiteral("cannotWriteIntoMovieReason")).isNull());
    }

    // A compressed header is "cannot write into this movie" with the reason, and nothing is
    // written; a text without a zone is left as it is and the row says so.
    void unwritableHeadersAreSaid() {
        using namespace dalvane::media::box_builder;
        const QString compressed = m_movies.filePath(QStringLiteral("compressed.mov"));
        QFile file(compressed);
        const QByteArray bytes =
            ftyp() +
            box("moov", {box("cmov", {box("dcom", QByteArray("zlib")), box("cmvd", be32(0))})});
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        file.close();
        const QString noZone = copied(QStringLiteral("creationdate_nozone.mov"), false);

        const Run inspect = runCli({"inspect", "--in-movie", compressed});
        const Run fix = runCli({"fix", "--in-movie", "--fallback", "--shift=+00:01", noZone});

        QVERIFY2(inspect.out.contains(
                     "(cannot write into this movie: Its movie header is compressed, so its dates "
                     "cannot be changed in place.)"),
                 qPrintable(inspect.out));
        QVERIFY(contentsOf(compressed) == bytes);
        QVERIFY2(fix.out.contains("(com.apple.quicktime.creationdate is left as it is: its date "
                                  "\"2024-05-01T09:30:00\" names no zone"),
                 qPrintable(fix.out + fix.err));
    }

    // On a disk mounted read-only the header cannot be written, which inspect says before anything
    // is tried.
    void readOnlyDiskIsSaid() {
        if (::geteuid() != 0) {
            QSKIP("mounting a tmpfs needs root");
        }
        const QString mountPoint = m_movies.filePath(QStringLiteral("read-only"));
        QVERIFY(QDir().mkpath(mountPoint));
        const QByteArray target = QFile::encodeName(mountPoint);
        if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=4m") != 0) {
            QSKIP(
                qPrintable(QStringLiteral("cannot mount a tmpfs: %1").arg(qt_error_string(errno))));
        }
        const QString movie = mountPoint + QStringLiteral("/gopro_local.mp4");
        const bool copied = QFile::copy(fixture(QStringLiteral("gopro_local.mp4")), movie);
        const bool readOnly =
            ::mount(nullptr, target.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;

        const Run inspect = runCli({"inspect", "--fallback", "--in-movie", movie});

        ::umount2(target.constData(), MNT_DETACH);
        QVERIFY(copied && readOnly);
        QVERIFY2(inspect.out.contains("(cannot write into this movie: The disk that holds this "
                                      "file is mounted read-only.)"),
                 qPrintable(inspect.out));
    }

    // A movie whose header another program changed after the batch read it is refused and left
    // as that program made it; a batch killed while it writes headers leaves every movie either
    // untouched or undoable, and undo gives each back whole.
    void slowBatchEditedAndKilled() {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) {
            QSKIP("strace is not installed");
        }
        if (runTool(strace,
                    {"-qq", "-o", "/dev/null", "-e", "inject=pwrite64:delay_enter=1", "true"})
                .exitCode != 0) {
            QSKIP("strace cannot trace here (no ptrace)");
        }
        const QString folder = m_movies.filePath(QStringLiteral("slow-%1").arg(m_runs));
        QVERIFY(QDir().mkpath(folder));
        QStringList movies;
        QList<QByteArray> before;
        for (int i = 0; i < 4; ++i) {
            movies << QStringLiteral("%1/%2.mov").arg(folder).arg(i);
            QVERIFY(QFile::copy(fixture(QStringLiteral("co64.mov")), movies.last()));
            QFile::setPermissions(movies.last(), QFile::ReadOwner | QFile::WriteOwner);
            before << contentsOf(movies.last());
        }
        const auto ranges = headerRanges(movies.first());
        // 300 ms a header write: four writes a movie.
        QProcess fix;
        fix.start(strace,
                  {"-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                   "inject=pwrite64:delay_enter=300000", QStringLiteral(DALVANE_CLI_EXECUTABLE),
                   "fix", "--in-movie", "--shift=+01:00", folder});
        QVERIFY(fix.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (contentsOf(movies[0]) == before[0] && waited.elapsed() < runTimeoutMs) {
            QTest::qWait(20);
        }
        // Another program writes the last movie's header meanwhile.
        QFile edited(movies[3]);
        QVERIFY(edited.open(QIODevice::ReadWrite) && edited.seek(ranges.first().first) &&
                edited.write(QByteArray(4, '\x01')) == 4);
        edited.close();
        const QByteArray editedBytes = contentsOf(movies[3]);
        while (contentsOf(movies[1]) == before[1] && waited.elapsed() < runTimeoutMs) {
            QTest::qWait(20);
        }
        QCOMPARE(fix.state(), QProcess::Running);
        // Killed in the middle of the second movie's writes.
        QVERIFY(killTracee(fix));
        fix.waitForFinished(runTimeoutMs);
        QCOMPARE(contentsOf(movies[2]), before[2]);

        const Run undo = runCli({"undo"});

        QVERIFY2(undo.exitCode == 0, qPrintable(undo.out + undo.err));
        for (int i = 0; i < 3; ++i) {
            QVERIFY2(contentsOf(movies[i]) == before[i], qPrintable(movies[i]));
        }
        QVERIFY(contentsOf(movies[3]) == editedBytes);

        // Run again to its end: the edited movie is refused, being no longer the one read.
        QVERIFY(QFile::remove(movies[3]) && QFile::copy(fixture("co64.mov"), movies[3]));
        QFile::setPermissions(movies[3], QFile::ReadOwner | QFile::WriteOwner);
        QProcess again;
        again.start(strace,
                    {"-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                     "inject=pwrite64:delay_enter=200000", QStringLiteral(DALVANE_CLI_EXECUTABLE),
                     "fix", "--in-movie", "--shift=+01:00", folder});
        QVERIFY(again.waitForStarted());
        while (contentsOf(movies[0]) == before[0] && waited.elapsed() < 2 * runTimeoutMs) {
            QTest::qWait(20);
        }
        QVERIFY(edited.open(QIODevice::ReadWrite) && edited.seek(ranges.first().first) &&
                edited.write(QByteArray(4, '\x01')) == 4);
        edited.close();
        const QByteArray editedAgain = contentsOf(movies[3]);
        QVERIFY(again.waitForFinished(runTimeoutMs));
        const QString rows = QString::fromUtf8(again.readAllStandardOutput());
        QCOMPARE(again.exitCode(), 1);
        QVERIFY2(rows.contains(QStringLiteral("The file changed since it was read")),
                 qPrintable(rows));
        QVERIFY(contentsOf(movies[3]) == editedAgain);
    }

private:
    // The traced dalvane-cli, killed without a chance to clean up.
    static bool killTracee(const QProcess& tracer) {
        const QByteArray children =
            contentsOf(QStringLiteral("/proc/%1/task/%1/children").arg(tracer.processId()));
        const pid_t child = pid_t(children.trimmed().split(' ').value(0).toLongLong());
        return child > 0 && ::kill(child, SIGKILL) == 0;
    }

    // A copy of the fixture with a known modification time, on NTFS or on the temporary folder's
    // disk; empty when NTFS is wanted and cannot be mounted.
    QString copied(const QString& movie, bool onNtfs) {
        if (onNtfs && !m_volume->isMounted()) {
            return {};
        }
        const QString folder = (onNtfs ? m_volume->mountPoint() : m_movies.path()) +
                               QStringLiteral("/run-%1").arg(m_runs);
        const QString path = folder + u'/' + movie;
        if (!QDir().mkpath(folder) || !QFile::copy(fixture(movie), path) ||
            !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner) ||
            !setModified(path)) {
            return {};
        }
        return path;
    }

    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_stateHome;
    QTemporaryDir m_movies;
    int m_runs = 0;
};

QTEST_GUILESS_MAIN(TestInMovie)
#include "tst_in_movie.moc"
