// dalvane-cli as its users run it: the built executable over copies of the fixture movies, in a
// local folder and on a real NTFS volume, with its output read back from pipes and a terminal.
#include "core/date_time.h"
#include "platform/files/creation_date.h"
#include "tests/support/box_builder.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"
#include "tests/support/process_run.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using dalvane::testing::FileSnapshot;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;

namespace {

constexpr int runTimeoutMs = 60'000;

// What the fixtures hold (tests/fixtures/README.md): the recording date text with its zone, or
// nothing where the metadata names none; and what the other dates give (--fallback) where the
// metadata names none: the movie header's creation time where it is no placeholder, the value
// without a zone in this computer's zone (UTC for these tests).
struct FixtureMovie {
    const char* name;
    const char* recorded;
    const char* fallback;
    const char* fallbackSource = "movie header, assumed UTC";
};

constexpr FixtureMovie fixtureMovies[] = {
    {"creationdate_colon.mov", "2024-05-01T09:30:00+09:00", nullptr},
    {"creationdate_fraction.mov", "2024-05-01T09:30:00+0900", nullptr},
    {"creationdate_negative.mov", "2022-07-04T06:15:00-07:00", nullptr},
    {"creationdate_nocolon.mov", "2023-11-20T18:05:42+0100", nullptr},
    {"creationdate_nozone.mov", nullptr, "2024-05-01T09:30:00Z",
     "QuickTime creation date, assumed this computer's zone"},
    {"creationdate_z.mov", "2024-05-01T00:30:00Z", nullptr},
    {"header_only.mov", nullptr, "2021-09-01T12:00:00Z"},
    {"header_only.mp4", nullptr, "2023-06-10T08:15:30Z"},
    {"header_zero.mp4", nullptr, nullptr},
    {"moov_first.mov", "2019-12-31T23:59:59+00:00", nullptr},
    {"moov_last.mov", "2019-12-31T23:59:59+00:00", nullptr},
    {"no_metadata.mov", nullptr, nullptr},
    {"phone_layout.mov", "2021-03-14T15:09:26+01:00", nullptr},
    {"two_formats.mov", "2018-08-08T08:08:08+08:00", nullptr},
    {"udta_day.mov", "2020-02-29T12:00:00+0000", nullptr},
};

struct Expected {
    // The recording date text with its zone, or "-".
    QString recorded;
    // "metadata", how the other dates decided, or "-".
    QString source;
};

// The expected recording date of a fixture copy, with or without the movie header as fallback.
Expected expectedOf(const QString& path, bool otherDates = false) {
    const QString name = QFileInfo(path).fileName();
    for (const FixtureMovie& movie : fixtureMovies) {
        if (name != QLatin1String(movie.name)) {
            continue;
        }
        if (movie.recorded != nullptr) {
            return {QString::fromLatin1(movie.recorded), QStringLiteral("metadata")};
        }
        if (otherDates && movie.fallback != nullptr) {
            return {QString::fromLatin1(movie.fallback), QString::fromLatin1(movie.fallbackSource)};
        }
        return {QStringLiteral("-"), QStringLiteral("-")};
    }
    return {QStringLiteral("?"), QStringLiteral("?")};
}

QString expectedRecorded(const QString& path) {
    return expectedOf(path).recorded;
}

// The creation date a successful change leaves: the recording instant, written in UTC.
QString utcOf(const QString& recorded) {
    return dalvane::core::formatInternetDateTime(
        *dalvane::core::parseDateTime(recorded, dalvane::core::DateTimeForm::Internet));
}

QString createdNow(const QString& path) {
    const auto created = dalvane::files::readCreationDate(path);
    return created ? dalvane::core::formatInternetDateTime(*created) : QStringLiteral("-");
}

QStringList copyFixtures(const QString& folder) {
    QDir().mkpath(folder);
    QStringList copies;
    for (const FixtureMovie& movie : fixtureMovies) {
        const QString target = folder + u'/' + QLatin1String(movie.name);
        if (!QFile::copy(fixture(QLatin1String(movie.name)), target)) {
            qFatal("cannot copy %s to %s", movie.name, qPrintable(folder));
        }
        copies << target;
    }
    return copies;
}

using Run = dalvane::testing::ProcessRun;

Run runCli(const QStringList& arguments) {
    return dalvane::testing::runProcess(QStringLiteral(DALVANE_CLI_EXECUTABLE), arguments,
                                        runTimeoutMs);
}

// For arguments that are not text: QProcess would have to encode them.
Run runCliWithBytes(const QList<QByteArray>& arguments) {
    QTemporaryDir outputs;
    const QByteArray outPath = QFile::encodeName(outputs.filePath("out"));
    const QByteArray errPath = QFile::encodeName(outputs.filePath("err"));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const QByteArray executable = QByteArrayLiteral(DALVANE_CLI_EXECUTABLE);
    std::vector<char*> argv{const_cast<char*>(executable.constData())};
    for (const QByteArray& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.constData()));
    }
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, executable.constData(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) {
        return {};
    }
    const auto contents = [](const QByteArray& path) {
        QFile file(QFile::decodeName(path));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    return {WEXITSTATUS(status), contents(outPath), contents(errPath)};
}

// Starts `dalvane-cli inspect --json FOLDER` writing its rows into the pipe `pipeEnds` (whose
// write end the caller closes afterwards) and its errors into `errPath` when one is given, so that
// a test can hold the program at a full pipe. The child's id, or -1.
pid_t spawnInspectIntoPipe(const int (&pipeEnds)[2], const QString& folder,
                           const QByteArray& errPath = {}) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (!errPath.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.constData(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    const QByteArray executable = QByteArrayLiteral(DALVANE_CLI_EXECUTABLE);
    const QByteArray encodedFolder = QFile::encodeName(folder);
    char* const arguments[] = {const_cast<char*>(executable.constData()),
                               const_cast<char*>("inspect"), const_cast<char*>("--json"),
                               const_cast<char*>(encodedFolder.constData()), nullptr};
    pid_t child = -1;
    const int spawned =
        ::posix_spawn(&child, executable.constData(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0 ? child : -1;
}

// One row of output, whichever form it came in; an absent date or source is "-".
// Makes `target` from a fixture with ffmpeg, as a converter would: `arguments` go between the input
// and the output. False when ffmpeg fails.
bool reencode(const QString& fixtureName, const QString& target, const QStringList& arguments,
              const QStringList& inputArguments = {}) {
    QProcess ffmpeg;
    ffmpeg.start(QStringLiteral("ffmpeg"),
                 QStringList{"-loglevel", "error", "-y"} + inputArguments +
                     QStringList{"-i", fixture(fixtureName), "-map_metadata", "-1", "-c", "copy"} +
                     arguments + QStringList{target});
    return ffmpeg.waitForFinished(runTimeoutMs) && ffmpeg.exitStatus() == QProcess::NormalExit &&
           ffmpeg.exitCode() == 0;
}

QString ffmpegSkipReason() {
    return QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty()
               ? QStringLiteral("ffmpeg is not installed")
               : QString();
}

// Originals named like re-encodes in `originals`, and the re-encodes in `reencodes`: a converter
// that dropped every date, one that wrote its own time, a copy named like two originals, a trimmed
// one, one whose own date disagrees, one whose own date agrees, and one without an original.
bool makeReencodes(const QString& originals, const QString& reencodes) {
    const QString original = QStringLiteral("creationdate_colon.mov");
    for (const char* name : {"IMG_0001.MOV", "DUP.mov", "DUP.mp4", "TRIM.mov", "CONF.mov"}) {
        if (!QDir().mkpath(originals + "/sub") ||
            !QFile::copy(fixture(original), originals + "/sub/" + QLatin1String(name))) {
            return false;
        }
    }
    const auto metadata = [](const char* date) {
        return QStringList{"-movflags", "use_metadata_tags", "-metadata",
                           QStringLiteral("com.apple.quicktime.creationdate=%1").arg(date)};
    };
    return QDir().mkpath(reencodes) &&
           reencode(original, reencodes + "/IMG_0001 (1)-converted.mp4", {}) &&
           reencode(original, reencodes + "/IMG_0001_edit.mov",
                    {"-metadata", "creation_time=2025-03-01T10:00:00Z"}) &&
           reencode(original, reencodes + "/DUP-compressed.mp4", {}) &&
           reencode(original, reencodes + "/TRIM_small.mp4", {}, {"-stream_loop", "29"}) &&
           reencode(original, reencodes + "/CONF.mov", metadata("2024-06-01T12:00:00+02:00")) &&
           reencode(original, reencodes + "/CONF-1.mov", metadata("2024-05-01T02:31:00+02:00")) &&
           reencode(original, reencodes + "/OTHER.mp4", {});
}

struct Row {
    QString status;
    QString created;
    QString recorded;
    QString source;
    QString path;
    QString failure;
};

QList<Row> tableRows(const QString& out) {
    QList<Row> rows;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        if (fields.size() < 5) {
            qWarning("not a row: %s", qPrintable(line));
            return {};
        }
        rows << Row{fields[0], fields[1], fields[2], fields[3], fields[4], fields.value(5)};
    }
    return rows;
}

QList<Row> jsonRows(const QString& out) {
    static const QStringList keys{"canChangeCreationDate",
                                  "canStoreCreationDate",
                                  "cannotStoreReason",
                                  "createdStr",
                                  "isCreatedSame",
                                  "path",
                                  "recordingDateStr",
                                  "recordingSource",
                                  "timezone",
                                  "unreadableReason"};
    // With other dates turned on, every line carries them too.
    static const QStringList keysWithEvidence = [] {
        QStringList all = keys + QStringList{"assumed", "conflict", "evidence"};
        all.sort();
        return all;
    }();
    QList<Row> rows;
    for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        if (object.keys() != keys && object.keys() != keysWithEvidence) {
            qWarning("not a record: %s", qPrintable(line));
            return {};
        }
        const QString recorded =
            object["recordingDateStr"].isNull()
                ? QStringLiteral("-")
                : object["recordingDateStr"].toString() + object["timezone"].toString();
        const bool unreadable = !object["unreadableReason"].isNull();
        const QString status = unreadable                                 ? "unreadable"
                               : object["isCreatedSame"].toBool()         ? "same"
                               : object["canChangeCreationDate"].toBool() ? "can change"
                               : !object["recordingDateStr"].isNull()     ? "cannot store"
                                                                          : "no recording date";
        const QString created = object["createdStr"].toString();
        const QString source = object["recordingSource"].isNull()
                                   ? QStringLiteral("-")
                                   : object["recordingSource"].toString();
        rows << Row{status,
                    created.isEmpty() ? QStringLiteral("-") : created,
                    recorded,
                    source,
                    object["path"].toString(),
                    unreadable ? object["unreadableReason"].toString()
                               : object["cannotStoreReason"].toString()};
    }
    return rows;
}

QStringList pathsOf(const QList<Row>& rows) {
    QStringList paths;
    for (const Row& row : rows) {
        paths << row.path;
    }
    return paths;
}

// A pseudo-terminal whose far end a child process writes to. The test keeps the far end open too,
// so what the child wrote can still be read after it has exited.
class Terminal {
public:
    Terminal() {
        m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0) {
            return;
        }
        m_name = QString::fromLocal8Bit(::ptsname(m_master));
        m_slave = ::open(QFile::encodeName(m_name).constData(), O_RDWR | O_NOCTTY);
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    }
    ~Terminal() {
        for (const int fd : {m_slave, m_master}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool isOpen() const { return m_slave >= 0; }
    const QString& name() const { return m_name; }

    // Everything written so far, with the terminal's "\r\n" line ends turned back into "\n".
    QString readAll() const {
        QByteArray bytes;
        char buffer[4096];
        ssize_t size = 0;
        while ((size = ::read(m_master, buffer, sizeof buffer)) > 0) {
            bytes.append(buffer, size);
        }
        return QString::fromUtf8(bytes).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }

private:
    int m_master = -1;
    int m_slave = -1;
    QString m_name;
};

} // namespace

class TestDalvaneCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void inspect_data();
    void inspect();
    void folderSearch_data();
    void folderSearch();
    void missingAndUnreadableMovies_data();
    void missingAndUnreadableMovies();
    void manyMoviesKeepTheirOrder_data();
    void manyMoviesKeepTheirOrder();
    void interruptionStopsBetweenRows();
    void interruptedFixSaysWhatItDid();

    void dryRunChangesNothing();
    void fixChangesExactlyTheMoviesThatCanChange();
    void fixTakesTheMovieHeaderOnlyWhenAsked();
    void inspectDecidesFromTheEvidence();
    void inspectWithoutOtherDatesIsAsBefore();
    void fixLandsCameraLocalTimeOnUtcAndLeavesConflictsAlone();
    void unstorableMovieIsReportedAndTheBatchGoesOn_data();
    void unstorableMovieIsReportedAndTheBatchGoesOn();

    void linksInASearchedFolderAreNotFollowed();
    void namesThatAreNotUtf8AreReported();
    void aFolderSwappedAfterTheSearchIsNotRead();
    void namesGivenThatAreNotUtf8AreReported_data();
    void namesGivenThatAreNotUtf8AreReported();
    void anchorNamesThatAreNotUtf8AreRefused();
    void anAnchorMovesTheMoviesOfItsCamera_data();
    void anAnchorMovesTheMoviesOfItsCamera();
    void controlCharactersAreEscaped_data();
    void controlCharactersAreEscaped();
    void datesTheFileSystemCannotHoldAreNotWritten();
    void limitReachedIsAWarning();

    void undoPutsBackTheExactDatesAndCanBeUndone();
    void undoLeavesFilesChangedOrReplacedSince();
    void killedFixCanBeUndone_data();
    void killedFixCanBeUndone();
    void undoRowsAreEscaped();

    void terminalGetsAlignedColumnsAndProgress();
    void badUsage_data();
    void badUsage();
    void badShiftsWriteNothing_data();
    void badShiftsWriteNothing();
    void shiftedFixLandsExactlyAndUndoesExactly();
    void zeroShiftMovesNothing();
    void folderWithoutMoviesIsReported_data();
    void folderWithoutMoviesIsReported();
    void version();
    void help();
    void datesFromOriginals();
    void fixTakesTheOriginalsMomentAndUndoPutsItBack();

private:
    // A journal of its own for the test that calls it, where every dalvane-cli run will find it.
    QString freshJournal();

    std::unique_ptr<NtfsVolume> m_volume;
    QTemporaryDir m_stateHome;
    int m_journals = 0;
};

QString TestDalvaneCli::freshJournal() {
    const QString stateHome = m_stateHome.filePath(QString::number(++m_journals));
    qputenv("XDG_STATE_HOME", QFile::encodeName(stateHome));
    return stateHome + "/dalvane/journal.jsonl";
}

void TestDalvaneCli::initTestCase() {
    // A recording time without a zone is read in this computer's zone, which the command line
    // inherits.
    qputenv("TZ", "UTC");
    QVERIFY(QFileInfo::exists(QStringLiteral(DALVANE_CLI_EXECUTABLE)));
    QVERIFY(m_stateHome.isValid());
    freshJournal();
    m_volume = std::make_unique<NtfsVolume>();
    if (!m_volume->isMounted()) {
        qInfo("NTFS cases will be skipped: %s", qPrintable(m_volume->skipReason()));
    }
}

void TestDalvaneCli::inspect_data() {
    QTest::addColumn<bool>("json");
    QTest::addColumn<bool>("otherDates");
    QTest::newRow("table") << false << false;
    QTest::newRow("json") << true << false;
    QTest::newRow("table, other dates") << false << true;
    QTest::newRow("json, other dates") << true << true;
}

// Every fixture twice, in two folders: there is no limit of ten here, every movie (.mov and .mp4)
// gets its row in folder order with its recording date and where it came from, and nothing but
// rows is printed (no progress line into a pipe).
void TestDalvaneCli::inspect() {
    QFETCH(bool, json);
    QFETCH(bool, otherDates);
    const QTemporaryDir dir;
    const QStringList movies = copyFixtures(dir.filePath("a")) + copyFixtures(dir.filePath("b"));
    QStringList arguments{"inspect"};
    if (json) {
        arguments << "--json";
    }
    if (otherDates) {
        arguments << "--fallback";
    }

    const Run run = runCli(arguments + QStringList{dir.path()});

    // Without other dates, the movies that carry some are counted, and the switch named.
    const auto withOtherDates =
        2 * std::count_if(std::begin(fixtureMovies), std::end(fixtureMovies),
                          [](const FixtureMovie& movie) { return movie.fallback != nullptr; });
    QCOMPARE(run.err, otherDates
                          ? QString()
                          : QStringLiteral("dalvane-cli: %1 of %2 movies name no recording date "
                                           "with its zone but carry other dates: --fallback "
                                           "decides from those\n")
                                .arg(withOtherDates)
                                .arg(movies.size()));
    QCOMPARE(run.exitCode, 0);
    const QList<Row> rows = json ? jsonRows(run.out) : tableRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    for (const Row& row : rows) {
        const Expected expected = expectedOf(row.path, otherDates);
        QCOMPARE(row.recorded, expected.recorded);
        QCOMPARE(row.source, expected.source);
        QCOMPARE(row.created, createdNow(row.path));
        // A local disk keeps no creation date of its own choosing, and each row says so.
        QCOMPARE(row.status, expected.recorded == u"-" ? "no recording date" : "cannot store");
        if (expected.recorded != u"-") {
            QVERIFY2(row.failure.contains("cannot store a creation date"), qPrintable(row.failure));
        }
    }
}

void TestDalvaneCli::folderSearch_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("every movie type in any case, in folders at any depth")
        << QStringList{}
        << QStringList{"PHONE.3GP",          "UPPER.MOV", "clip.mp4",       "film.M4V",
                       "sub/deep/Mixed.Mov", "top.mov",   "x.mov/inner.mov"};
    QTest::newRow("--ext narrows the search")
        << QStringList{"--ext", "mp4"} << QStringList{"clip.mp4"};
    QTest::newRow("--ext= with a dot and a list")
        << QStringList{"--ext=.MP4,txt"} << QStringList{"clip.mp4", "notes.txt"};
    QTest::newRow("--ext repeated")
        << QStringList{"--ext", "m4v", "--ext", "3gp"} << QStringList{"PHONE.3GP", "film.M4V"};
}

// A folder as people keep it: mixed-case extensions, a folder whose name ends in .mov, a text file,
// and the hidden "._" companions macOS leaves on foreign drives, which are no movies.
void TestDalvaneCli::folderSearch() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    const QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath("sub/deep") && root.mkpath("x.mov") && root.mkpath(".cache"));
    for (const char* name :
         {"top.mov", "UPPER.MOV", "sub/deep/Mixed.Mov", "x.mov/inner.mov", "clip.mp4", "film.M4V",
          "PHONE.3GP", "clip.mkv", "._top.mov", ".cache/hidden.mov"}) {
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), root.filePath(name)));
    }
    QFile notes(root.filePath("notes.txt"));
    QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("not a movie\n") > 0);
    notes.close();

    const Run run = runCli(QStringList{"inspect", "--json"} + arguments + QStringList{dir.path()});

    // The text file searched for is found, and is no movie.
    const bool textSearched = expected.contains("notes.txt");
    QCOMPARE(run.err, textSearched
                          ? "dalvane-cli: " + root.filePath("notes.txt") + ": Not a movie\n"
                          : QString());
    QCOMPARE(run.exitCode, textSearched ? 1 : 0);
    QStringList found;
    for (const Row& row : jsonRows(run.out)) {
        found << root.relativeFilePath(row.path);
        QCOMPARE(row.status, found.last() == u"notes.txt" ? "unreadable" : "cannot store");
    }
    QCOMPARE(found, expected);
}

void TestDalvaneCli::missingAndUnreadableMovies_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("json");
    // Inspect shows every file it was given, one that could not be read with the reason.
    QTest::addColumn<bool>("unreadableRows");
    QTest::newRow("inspect") << QStringList{"inspect"} << false << true;
    QTest::newRow("inspect --json") << QStringList{"inspect", "--json"} << true << true;
    QTest::newRow("fix --dry-run") << QStringList{"fix", "--dry-run"} << false << false;
}

// Tests run as root, whom file permissions do not stop, so the unreadable movies here are ones no
// one can read: a link that points at itself (named directly), and a pipe that carries a movie's
// name (which must also not make the program wait for a writer); and a text file named like a
// movie. Each gets a clear message on standard error; the movies around them are still processed,
// and the exit status is 1.
void TestDalvaneCli::missingAndUnreadableMovies() {
    QFETCH(QStringList, command);
    QFETCH(bool, json);
    QFETCH(bool, unreadableRows);
    const QTemporaryDir dir;
    const QString first = dir.filePath("first.mov");
    const QString missing = dir.filePath("missing.mov");
    const QString folder = dir.filePath("folder");
    // Named directly: a link found in a folder is not followed at all.
    const QString loop = dir.filePath("loop.mov");
    const QString pipe = folder + "/pipe.mov";
    const QString text = folder + "/text.mov";
    const QString last = folder + "/zlast.mov";
    QVERIFY(QDir().mkpath(folder));
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    QVERIFY(notes.write("Shopping list: milk, eggs, tape for the camera.\n") > 0);
    notes.close();
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), first));
    QVERIFY(QFile::copy(fixture("creationdate_nocolon.mov"), last));
    QVERIFY(QFile::link(loop, loop));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);

    const Run run = runCli(command + QStringList{missing, first, loop, folder});

    QCOMPARE(run.exitCode, 1);
    const QStringList errors = run.err.split(u'\n', Qt::SkipEmptyParts);
    const QList<std::pair<QString, QString>> unreadable{{missing, "No such file or directory"},
                                                        {loop, "Too many levels of symbolic links"},
                                                        {pipe, "Not a regular file"},
                                                        {text, "Not a movie"}};
    QStringList expectedErrors;
    for (const auto& [path, reason] : unreadable) {
        expectedErrors << "dalvane-cli: " + path + ": " + reason;
    }
    // The movies read are on a disk that cannot store a creation date.
    if (command.first() == u"fix") {
        expectedErrors << "dalvane-cli: 2 of 2 movies cannot be changed";
    }
    QCOMPARE(errors, expectedErrors);
    const QList<Row> rows = json ? jsonRows(run.out) : tableRows(run.out);
    if (!unreadableRows) {
        QCOMPARE(pathsOf(rows), (QStringList{first, last}));
        return;
    }
    QCOMPARE(pathsOf(rows), (QStringList{missing, first, loop, pipe, text, last}));
    for (const Row& row : rows) {
        const auto reason =
            std::find_if(unreadable.begin(), unreadable.end(),
                         [&row](const auto& file) { return file.first == row.path; });
        QCOMPARE(row.status, reason == unreadable.end() ? "cannot store" : "unreadable");
        if (reason != unreadable.end()) {
            QCOMPARE(row.failure, reason->second);
        }
    }
}

void TestDalvaneCli::manyMoviesKeepTheirOrder_data() {
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<bool>("json");
    QTest::newRow("inspect --json") << QStringList{"inspect", "--json"} << true;
    QTest::newRow("inspect") << QStringList{"inspect"} << false;
    QTest::newRow("fix --dry-run") << QStringList{"fix", "--dry-run"} << false;
}

// Many reads are in flight at once, and still every row comes in folder order with its own movie's
// dates, and the failures among them are reported in that order too.
void TestDalvaneCli::manyMoviesKeepTheirOrder() {
    QFETCH(QStringList, command);
    QFETCH(bool, json);
    const QTemporaryDir dir;
    QStringList movies;
    QStringList failures;
    for (int folder = 0; folder < 30; ++folder) {
        const QString path = dir.filePath(QStringLiteral("f%1").arg(folder, 2, 10, QChar(u'0')));
        movies << copyFixtures(path);
        if (folder % 7 == 3) {
            const QString pipe = path + "/pipe.mov";
            QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
            failures << "dalvane-cli: " + pipe + ": Not a regular file";
        }
    }

    const Run run = runCli(command + QStringList{dir.path()});

    QCOMPARE(run.exitCode, 1);
    QStringList errors = run.err.split(u'\n', Qt::SkipEmptyParts);
    // A fix ends with how many of the movies, none of which its disk can store a date for, it
    // cannot change.
    if (command.first() == u"fix") {
        QVERIFY2(!errors.isEmpty() && errors.takeLast().endsWith(" movies cannot be changed"),
                 qPrintable(run.err));
    } else {
        // Inspect ends with the movies that carry other dates, and what would read them.
        QVERIFY2(!errors.isEmpty() && errors.takeLast().endsWith(": --fallback decides from those"),
                 qPrintable(run.err));
    }
    QCOMPARE(errors, failures);
    const QList<Row> rows = json ? jsonRows(run.out) : tableRows(run.out);
    QList<Row> movieRows;
    QStringList unreadable;
    for (const Row& row : rows) {
        if (row.status == u"unreadable") {
            unreadable << "dalvane-cli: " + row.path + ": " + row.failure;
        } else {
            movieRows << row;
        }
    }
    QCOMPARE(pathsOf(movieRows), movies);
    // Inspect shows the pipes in their places, fix leaves them out of its table.
    QCOMPARE(unreadable, command.first() == u"inspect" ? failures : QStringList());
    for (const Row& row : std::as_const(movieRows)) {
        QCOMPARE(row.recorded, expectedRecorded(row.path));
    }
}

// Ctrl-C stops the program between rows: it exits with 130, and what it printed is whole rows of
// the movies in order, fewer than all. The program is held at a full pipe until the signal is sent,
// so the signal always comes in the middle of the work.
void TestDalvaneCli::interruptionStopsBetweenRows() {
    const QTemporaryDir dir;
    QStringList movies;
    for (int folder = 0; folder < 100; ++folder) {
        movies << copyFixtures(dir.filePath(QStringLiteral("f%1").arg(folder, 2, 10, QChar(u'0'))));
    }
    int pipeEnds[2] = {-1, -1};
    QCOMPARE(::pipe(pipeEnds), 0);
    const QTemporaryDir errors;
    const QString errPath = errors.filePath("err");
    const pid_t child = spawnInspectIntoPipe(pipeEnds, dir.path(), QFile::encodeName(errPath));
    ::close(pipeEnds[1]);
    QVERIFY(child > 0);

    // A thousand rows are several times what a pipe holds: once it is half full, the program
    // cannot finish before the pipe is read.
    const int halfPipe = ::fcntl(pipeEnds[0], F_GETPIPE_SZ) / 2;
    int buffered = 0;
    int status = 0;
    while (buffered < halfPipe && ::waitpid(child, &status, WNOHANG) == 0) {
        ::ioctl(pipeEnds[0], FIONREAD, &buffered);
        QTest::qSleep(10);
    }
    QVERIFY2(buffered >= halfPipe, "the program ended before it was interrupted");
    QCOMPARE(::kill(child, SIGINT), 0);
    QByteArray out;
    char buffer[65536];
    ssize_t size = 0;
    while ((size = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, size);
    }
    ::close(pipeEnds[0]);
    QCOMPARE(::waitpid(child, &status, 0), child);

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 130);
    QVERIFY(out.endsWith('\n'));
    const QStringList printed = pathsOf(jsonRows(QString::fromUtf8(out)));
    QVERIFY(!printed.isEmpty());
    QVERIFY2(printed.size() < movies.size(), qPrintable(QString::number(printed.size())));
    QCOMPARE(printed, movies.mid(0, printed.size()));
    QFile err(errPath);
    QVERIFY(err.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(err.readAll()),
             QStringLiteral("dalvane-cli: Stopped after %1 of %2\n")
                 .arg(printed.size())
                 .arg(movies.size()));
}

// Ctrl-C in the middle of a fix: the movie being changed is finished, the program says how many
// it did and how to take them back, and exits with 130; undo then puts back exactly those.
void TestDalvaneCli::interruptedFixSaysWhatItDid() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString journal = freshJournal();
    const QString folder = m_volume->mountPoint() + "/interrupted";
    QVERIFY(QDir().mkpath(folder));
    constexpr int movieCount = 200;
    QStringList movies;
    for (int i = 0; i < movieCount; ++i) {
        movies << QStringLiteral("%1/%2.mov").arg(folder).arg(i, 3, 10, QChar(u'0'));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movies.constLast()));
    }
    const QString createdBefore = createdNow(movies.first());

    QProcess fix;
    fix.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"fix", folder});
    QVERIFY(fix.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    // Once the changes have begun: the batch journals its intents before the first write.
    qsizetype intents = 0;
    while (intents == 0 && fix.state() == QProcess::Running && waited.elapsed() < runTimeoutMs) {
        QFile file(journal);
        if (file.open(QIODevice::ReadOnly)) {
            intents = file.readAll().count("\"record\":\"intent\"");
        }
        QThread::msleep(1);
    }
    QCOMPARE(fix.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(fix.processId()), SIGINT);
    QVERIFY(fix.waitForFinished(runTimeoutMs));

    QCOMPARE(fix.exitCode(), 130);
    const QList<Row> rows = tableRows(QString::fromUtf8(fix.readAllStandardOutput()));
    QVERIFY(rows.size() < movieCount);
    QCOMPARE(QString::fromUtf8(fix.readAllStandardError()),
             QStringLiteral("dalvane-cli: Stopped after %1 of %2; %3\n")
                 .arg(rows.size())
                 .arg(movieCount)
                 .arg(rows.isEmpty() ? QStringLiteral("nothing was changed")
                                     : QStringLiteral("`dalvane-cli undo` puts them back")));
    if (rows.isEmpty()) {
        return;
    }
    const Run undo = runCli({"undo"});
    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.out.count("restored\t"), rows.size());
    QCOMPARE(createdNow(movies.first()), createdBefore);
}

// Run over the NTFS volume, where a write would go through and leave a trace (a changed creation
// date or status time).
void TestDalvaneCli::dryRunChangesNothing() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QStringList movies = copyFixtures(m_volume->mountPoint() + "/dry-run");
    QList<FileSnapshot> before;
    QStringList createdBefore;
    for (const QString& movie : movies) {
        before << FileSnapshot::of(movie);
        createdBefore << createdNow(movie);
    }

    const Run run = runCli({"fix", "--dry-run", m_volume->mountPoint() + "/dry-run"});

    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QString recorded = expectedRecorded(movies[i]);
        QCOMPARE(rows[i].status, recorded == u"-" ? "no recording date" : "would change");
        QCOMPARE(rows[i].recorded, recorded);
        QCOMPARE(rows[i].created, createdBefore[i]);
        const FileSnapshot after = FileSnapshot::of(movies[i]);
        QCOMPARE(after, before[i]);
        QCOMPARE(after.statusChangeNs(), before[i].statusChangeNs());
        QCOMPARE(createdNow(movies[i]), createdBefore[i]);
    }
}

// Every movie with a recording date gets it as its creation date, checked with a tool that is not
// ours; the two without one keep theirs; no content or modification time changes; and a second
// run finds nothing to do.
void TestDalvaneCli::fixChangesExactlyTheMoviesThatCanChange() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QStringList movies = copyFixtures(m_volume->mountPoint() + "/fix");
    QList<FileSnapshot> before;
    QList<std::optional<QDateTime>> createdBefore;
    for (const QString& movie : movies) {
        before << FileSnapshot::of(movie);
        createdBefore << NtfsVolume::creationTimeByGetfattr(movie);
    }

    const Run run = runCli({"fix", m_volume->mountPoint() + "/fix"});

    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QString recorded = expectedRecorded(movies[i]);
        const std::optional<QDateTime> created = NtfsVolume::creationTimeByGetfattr(movies[i]);
        if (recorded == u"-") {
            QCOMPARE(rows[i].status, "no recording date");
            QCOMPARE(created, createdBefore[i]);
        } else {
            QCOMPARE(rows[i].status, "changed");
            QCOMPARE(rows[i].created, utcOf(recorded));
            QVERIFY(created.has_value());
            QCOMPARE(dalvane::core::formatInternetDateTime(*created), utcOf(recorded));
        }
        QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
    }

    const Run again = runCli({"fix", m_volume->mountPoint() + "/fix"});
    QCOMPARE(again.exitCode, 0);
    for (const Row& row : tableRows(again.out)) {
        QCOMPARE(row.status, expectedRecorded(row.path) == u"-" ? "no recording date" : "same");
    }
}

// An Android-style MP4 whose only time is its movie header's gets exactly that time as its
// creation date once the fallback is asked for, and not before; a zero header time and a movie
// without metadata give nothing either way; no movie's bytes or modification time change.
void TestDalvaneCli::fixTakesTheMovieHeaderOnlyWhenAsked() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString folder = m_volume->mountPoint() + "/header";
    QVERIFY(QDir().mkpath(folder));
    const QString android = folder + "/header_only.mp4";
    const QStringList movies{android, folder + "/header_zero.mp4", folder + "/no_metadata.mov"};
    QList<FileSnapshot> before;
    QList<std::optional<QDateTime>> createdBefore;
    for (const QString& movie : movies) {
        QVERIFY(QFile::copy(fixture(QFileInfo(movie).fileName()), movie));
        before << FileSnapshot::of(movie);
        createdBefore << NtfsVolume::creationTimeByGetfattr(movie);
    }

    const Run without = runCli({"fix", folder});
    QCOMPARE(without.exitCode, 0);
    for (const Row& row : tableRows(without.out)) {
        QCOMPARE(row.status, "no recording date");
    }
    QCOMPARE(NtfsVolume::creationTimeByGetfattr(android), createdBefore[0]);

    const Run run = runCli({"fix", "--movie-header-fallback", folder});

    // A header taken as UTC for want of anything to tell is a guess, and is written as one.
    QCOMPARE(run.err, "dalvane-cli: 1 of the dates written rest on an assumption (status "
                      "\"changed (assumed)\")\n");
    QCOMPARE(run.exitCode, 0);
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    QCOMPARE(rows[0].status, "changed (assumed)");
    QCOMPARE(rows[0].recorded, "2023-06-10T08:15:30Z");
    QCOMPARE(rows[0].source, "movie header, assumed UTC");
    QCOMPARE(rows[0].created, "2023-06-10T08:15:30Z");
    QCOMPARE(NtfsVolume::creationTimeByGetfattr(android),
             std::optional(QDateTime(QDate(2023, 6, 10), QTime(8, 15, 30), Qt::UTC)));
    for (const qsizetype untouched : {1, 2}) {
        QCOMPARE(rows[untouched].status, "no recording date");
        QCOMPARE(NtfsVolume::creationTimeByGetfattr(movies[untouched]), createdBefore[untouched]);
    }
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
    }
}

void TestDalvaneCli::unstorableMovieIsReportedAndTheBatchGoesOn_data() {
    QTest::addColumn<bool>("betweenNtfsMovies");
    QTest::addColumn<bool>("dryRun");
    QTest::newRow("local file system, which keeps no creation date") << false << false;
    QTest::newRow("between two movies on NTFS") << true << false;
    QTest::newRow("dry run: ends as the fix would") << false << true;
    QTest::newRow("dry run between two movies on NTFS") << true << true;
}

// The local disk cannot store a creation date, so its movie is not sent at all: the row says so
// with the reason, the movie is left as it was, the others are still changed, and the exit status
// is 1 because a movie asked for was not changed. A dry run says the same and ends the same way.
void TestDalvaneCli::unstorableMovieIsReportedAndTheBatchGoesOn() {
    QFETCH(bool, betweenNtfsMovies);
    QFETCH(bool, dryRun);
    if (betweenNtfsMovies && !m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QTemporaryDir dir;
    const QString refused = dir.filePath("refused.mov");
    QVERIFY(QFile::copy(fixture("creationdate_negative.mov"), refused));
    QStringList movies{refused};
    if (betweenNtfsMovies) {
        const QString folder = m_volume->mountPoint() +
                               (dryRun ? QStringLiteral("/dry-batch") : QStringLiteral("/batch"));
        QVERIFY(QDir().mkpath(folder));
        movies.prepend(folder + "/before.mov");
        movies.append(folder + "/after.mov");
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movies.first()));
        QVERIFY(QFile::copy(fixture("creationdate_nocolon.mov"), movies.last()));
    }
    const FileSnapshot before = FileSnapshot::of(refused);
    const QString createdBefore = createdNow(refused);

    const Run run =
        runCli((dryRun ? QStringList{"fix", "--dry-run"} : QStringList{"fix"}) + movies);

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "dalvane-cli: 1 of " + QString::number(movies.size()) + " movies " +
                          (dryRun ? "cannot be changed\n" : "could not be changed\n"));
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    for (const Row& row : rows) {
        if (row.path == refused) {
            QCOMPARE(row.status, "cannot store");
            QCOMPARE(row.created, createdBefore);
            QVERIFY2(row.failure.endsWith("cannot store a creation date that differs from when "
                                          "the file was made."),
                     qPrintable(row.failure));
        } else {
            QCOMPARE(row.status, dryRun ? "would change" : "changed");
            QCOMPARE(row.failure, QString());
        }
    }
    QCOMPARE(FileSnapshot::of(refused), before);
    QCOMPARE(createdNow(refused), createdBefore);
}

// A link to a movie elsewhere, put in a folder that is fixed, must not carry the date to that
// movie; a linked folder is not searched. Named directly, the link is followed.
void TestDalvaneCli::linksInASearchedFolderAreNotFollowed() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString base = m_volume->mountPoint() + "/links";
    const QString folder = base + "/searched";
    const QString elsewhere = base + "/elsewhere";
    QVERIFY(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
    const QString movie = folder + "/movie.mov";
    const QString victim = elsewhere + "/victim.mov";
    const QString fileLink = folder + "/clip.mov";
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
    QVERIFY(QFile::copy(fixture("creationdate_nocolon.mov"), victim));
    QVERIFY(QFile::link(victim, fileLink));
    QVERIFY(QFile::link(elsewhere, folder + "/linked"));
    const auto victimCreated = NtfsVolume::creationTimeByGetfattr(victim);

    const Run run = runCli({"fix", folder});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "dalvane-cli: " + fileLink +
                          ": a symbolic link, not followed in a searched folder; name it directly "
                          "to read what it leads to\n");
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), QStringList{movie});
    QCOMPARE(rows[0].status, "changed");
    QCOMPARE(NtfsVolume::creationTimeByGetfattr(victim), victimCreated);

    const Run direct = runCli({"inspect", "--json", fileLink});
    QCOMPARE(direct.err, QString());
    QCOMPARE(pathsOf(jsonRows(direct.out)), QStringList{fileLink});
    QCOMPARE(jsonRows(direct.out)[0].recorded, "2023-11-20T18:05:42+0100");
}

// Such a name cannot travel as text to the reader and back; it is reported, never passed over.
void TestDalvaneCli::namesThatAreNotUtf8AreReported() {
    const QTemporaryDir dir;
    const QString movie = dir.filePath("good.mov");
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
    const QByteArray badName = QFile::encodeName(dir.path()) + "/bad\xff\xfe.mov";
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), dir.filePath("bad")));
    QCOMPARE(::rename(QFile::encodeName(dir.filePath("bad")).constData(), badName.constData()), 0);

    const Run run = runCli({"inspect", "--json", dir.path()});
    // QTemporaryDir cannot name it either.
    ::unlink(badName.constData());

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(pathsOf(jsonRows(run.out)), QStringList{movie});
    QVERIFY2(run.err.startsWith("dalvane-cli: " + dir.path() + "/bad") &&
                 run.err.endsWith(".mov: the file name is not valid UTF-8 (the encoding of file "
                                  "names here); rename it to read it\n"),
             qPrintable(run.err));
}

// A folder swapped for a link to another after the search and before its movie is read: what is
// read there is not the movie found and is reported, not shown. The program is held between the
// two by its own output: a pipe it fills and that is not read until the folder is swapped.
void TestDalvaneCli::aFolderSwappedAfterTheSearchIsNotRead() {
    const QTemporaryDir dir;
    const QString searched = dir.filePath("searched");
    const QString outside = dir.filePath("outside");
    QVERIFY(QDir().mkpath(searched + "/zz") && QDir().mkpath(outside));
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), searched + "/zz/clip.mov"));
    QVERIFY(QFile::copy(fixture("creationdate_nocolon.mov"), outside + "/clip.mov"));
    // Far more rows before the swapped folder's movie than the pipe holds and the program reads
    // ahead: when it waits on the pipe, that movie's read has not been sent yet.
    const QByteArray first = QFile::encodeName(searched + "/m000.mov");
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), searched + "/m000.mov"));
    for (int i = 1; i < 200; ++i) {
        const QByteArray name =
            QFile::encodeName(searched + QStringLiteral("/m%1.mov").arg(i, 3, 10, QChar(u'0')));
        QCOMPARE(::link(first.constData(), name.constData()), 0);
    }

    int pipeEnds[2] = {-1, -1};
    QCOMPARE(::pipe(pipeEnds), 0);
    const int pipeSize = ::fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096);
    QVERIFY(pipeSize > 0);
    const QByteArray errPath = QFile::encodeName(dir.filePath("err"));
    const pid_t child = spawnInspectIntoPipe(pipeEnds, searched, errPath);
    ::close(pipeEnds[1]);
    QVERIFY(child > 0);

    int buffered = 0;
    int status = 0;
    while (buffered < pipeSize && ::waitpid(child, &status, WNOHANG) == 0) {
        ::ioctl(pipeEnds[0], FIONREAD, &buffered);
        QTest::qSleep(10);
    }
    QVERIFY2(buffered >= pipeSize, "the program ended before the folder was swapped");
    QVERIFY(QDir().rename(searched + "/zz", dir.filePath("moved")));
    QVERIFY(QFile::link(outside, searched + "/zz"));
    QByteArray out;
    char buffer[65536];
    ssize_t size = 0;
    while ((size = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        out.append(buffer, size);
    }
    ::close(pipeEnds[0]);
    QCOMPARE(::waitpid(child, &status, 0), child);
    QFile err(dir.filePath("err"));
    QVERIFY(err.open(QIODevice::ReadOnly));

    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 1);
    const QStringList printed = pathsOf(jsonRows(QString::fromUtf8(out)));
    QCOMPARE(printed.size(), 200);
    QVERIFY(!printed.contains(searched + "/zz/clip.mov"));
    QCOMPARE(QString::fromUtf8(err.readAll()),
             "dalvane-cli: " + searched +
                 "/zz/clip.mov: no longer the file found in its folder (a folder on its way was "
                 "replaced since); left alone\n");
}

void TestDalvaneCli::namesGivenThatAreNotUtf8AreReported_data() {
    QTest::addColumn<bool>("folder");
    QTest::newRow("a movie") << false;
    QTest::newRow("a folder") << true;
}

// Decoded, the name would be the one beside it with U+FFFD in its place: that file is never read.
void TestDalvaneCli::namesGivenThatAreNotUtf8AreReported() {
    QFETCH(bool, folder);
    const QTemporaryDir dir;
    const QString good = dir.filePath("good.mov");
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), good));
    const QString decoded =
        dir.filePath(folder ? QStringLiteral("card\uFFFD") : QStringLiteral("bad\uFFFD.mov"));
    const QByteArray given =
        QFile::encodeName(dir.path()) + (folder ? "/card\xff" : "/bad\xff.mov");
    if (folder) {
        QVERIFY(QDir().mkpath(decoded));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), decoded + "/decoy.mov"));
        QCOMPARE(::mkdir(given.constData(), 0700), 0);
    } else {
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), decoded));
        const int file = ::open(given.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(file >= 0);
        ::close(file);
    }

    const Run run = runCliWithBytes({"inspect", "--json", given, QFile::encodeName(good)});
    // QTemporaryDir cannot name it either.
    QCOMPARE(folder ? ::rmdir(given.constData()) : ::unlink(given.constData()), 0);

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(pathsOf(jsonRows(run.out)), QStringList{good});
    QCOMPARE(run.err, "dalvane-cli: " + decoded +
                          ": the file name is not valid UTF-8 (the encoding of file names here); "
                          "rename it to read it\n");
}

// An anchor was its camera's error: it moves the movies of that camera where the anchor names
// one, and every movie where it names none.
void TestDalvaneCli::anAnchorMovesTheMoviesOfItsCamera_data() {
    QTest::addColumn<QString>("anchor");
    QTest::addColumn<QString>("trueTime");
    QTest::addColumn<QStringList>("moved");
    QTest::addColumn<QString>("err");
    QTest::newRow("an iPhone's movie") << "phone_layout.mov"
                                       << "2021-03-14T16:09:26" << QStringList{"phone_layout.mov"}
                                       << "dalvane-cli: --anchor: the shift moves only the movies "
                                          "from Apple iPhone 12\n";
    QTest::newRow("a movie that names no camera")
        << "creationdate_colon.mov"
        << "2024-05-01T10:30:00" << QStringList{"creationdate_colon.mov", "phone_layout.mov"}
        << QString();
}

void TestDalvaneCli::anAnchorMovesTheMoviesOfItsCamera() {
    QFETCH(QString, anchor);
    QFETCH(QString, trueTime);
    QFETCH(QStringList, moved);
    QFETCH(QString, err);
    const QTemporaryDir dir;
    for (const QString name : {"creationdate_colon.mov", "phone_layout.mov"}) {
        QVERIFY(QFile::copy(fixture(name), dir.filePath(name)));
    }
    const Run run =
        runCli({"inspect", "--json", "--anchor=" + dir.filePath(anchor) + u'=' + trueTime,
                dir.filePath("creationdate_colon.mov"), dir.filePath("phone_layout.mov")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, err);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (const QString& line : lines) {
        const QJsonObject row = QJsonDocument::fromJson(line.toUtf8()).object();
        const QString name = QFileInfo(row["path"].toString()).fileName();
        QCOMPARE(row["shift"].toString(), moved.contains(name) ? "+01:00:00" : QString());
        QCOMPARE(row["recordedStr"].isNull(), !moved.contains(name));
    }
}

// An anchor's name is taken as bytes, like a movie's: one that is not valid UTF-8 would decode as
// the decoy beside it, with U+FFFD in its place, and shift every movie by the decoy's time.
void TestDalvaneCli::anchorNamesThatAreNotUtf8AreRefused() {
    const QTemporaryDir dir;
    const QString movie = dir.filePath("clip.mov");
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movie));
    QVERIFY(QFile::copy(fixture("creationdate_negative.mov"), dir.filePath("caf\uFFFD.mov")));
    const QByteArray anchor = QFile::encodeName(dir.path()) + "/caf\xe9.mov";
    QFile real(fixture("creationdate_z.mov"));
    QVERIFY(real.open(QIODevice::ReadOnly));
    const QByteArray content = real.readAll();
    const int file = ::open(anchor.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    QVERIFY(file >= 0);
    QCOMPARE(::write(file, content.constData(), content.size()), content.size());
    ::close(file);
    const QString journal = freshJournal();
    const FileSnapshot before = FileSnapshot::of(movie);

    for (const QByteArray& option :
         {QByteArray("--anchor=") + anchor + "=2024-05-01T10:30:00", QByteArray("--anchor")}) {
        QList<QByteArray> arguments{"fix", option};
        if (option == "--anchor") {
            arguments << anchor + "=2024-05-01T10:30:00";
        }
        const Run run = runCliWithBytes(arguments << QFile::encodeName(movie));

        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.startsWith("dalvane-cli: the anchor movie's name is not valid UTF-8"),
                 qPrintable(run.err));
    }
    // QTemporaryDir cannot name it either.
    QCOMPARE(::unlink(anchor.constData()), 0);
    QCOMPARE(FileSnapshot::of(movie), before);
    QVERIFY(!QFileInfo::exists(journal));
}

void TestDalvaneCli::controlCharactersAreEscaped_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line break") << "a\nb.mov"
                                << "a\\nb.mov";
    QTest::newRow("tab") << "a\tb.mov"
                         << "a\\tb.mov";
    QTest::newRow("escape sequence") << "\x1b[2Jred.mov"
                                     << "\\x1b[2Jred.mov";
    QTest::newRow("carriage return and bell") << "a\r\a.mov"
                                              << "a\\r\\x07.mov";
    QTest::newRow("right-to-left override")
        << QString::fromUtf8("a\u202Evom.txt.mov") << "a\\u202evom.txt.mov";
    QTest::newRow("plain text stays")
        << QString::fromUtf8("Été 2024.mov") << QString::fromUtf8("Été 2024.mov");
}

// The name reaches the table and the error messages escaped, each row on one line, the row of a
// movie that could not be read too.
void TestDalvaneCli::controlCharactersAreEscaped() {
    QFETCH(QString, name);
    QFETCH(QString, shown);
    const QTemporaryDir dir;
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), dir.filePath(name)));

    const Run run = runCli({"inspect", dir.path(), dir.filePath("missing " + name)});

    QCOMPARE(run.exitCode, 1);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].section(u'\t', 4, 4), dir.path() + u'/' + shown);
    QCOMPARE(lines[1].section(u'\t', 4, 4), dir.path() + "/missing " + shown);
    QCOMPARE(run.err,
             "dalvane-cli: " + dir.path() + "/missing " + shown + ": No such file or directory\n");
}

// A recording date before 1601 (which NTFS cannot hold) or far ahead is known not to fit before
// anything is sent: the row says "cannot store" with the reason, and no write is tried.
void TestDalvaneCli::datesTheFileSystemCannotHoldAreNotWritten() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    QFile source(fixture("creationdate_colon.mov"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QByteArray recorded = "2024-05-01T09:30:00+09:00";
    QVERIFY(bytes.count(recorded) == 1);
    const QString folder = m_volume->mountPoint() + "/dates";
    QVERIFY(QDir().mkpath(folder));
    const QList<std::pair<QString, QByteArray>> movies{
        {folder + "/early.mov", "1600-12-31T09:30:00+00:00"},
        {folder + "/future.mov", "2999-05-01T09:30:00+09:00"},
    };
    QList<std::optional<QDateTime>> createdBefore;
    for (const auto& [path, date] : movies) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(QByteArray(bytes).replace(recorded, date)) == bytes.size());
        file.close();
        createdBefore << NtfsVolume::creationTimeByGetfattr(path);
    }

    const Run run = runCli({"fix", folder});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "dalvane-cli: 2 of 2 movies could not be changed\n");
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].status, "cannot store");
    QVERIFY2(rows[0].failure.contains("before 1601"), qPrintable(rows[0].failure));
    QCOMPARE(rows[1].status, "cannot store");
    QVERIFY2(rows[1].failure.contains("more than a day in the future"),
             qPrintable(rows[1].failure));
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeByGetfattr(movies[i].first), createdBefore[i]);
    }
}

// A megabyte of one-character strings: the items past the cap are dropped, and inspect says so
// instead of only showing "no recording date".
void TestDalvaneCli::limitReachedIsAWarning() {
    using namespace dalvane::media::box_builder;
    QByteArray strings;
    while (strings.size() + 5 <= (1 << 20) - 8) {
        strings += userDataText(0, "7");
    }
    const QTemporaryDir dir;
    const QString path = dir.filePath("crafted.mov");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(movie({box("udta", {box("\251day", strings)})})) > (1 << 20));
    file.close();

    const Run run = runCli({"inspect", path});

    QCOMPARE(run.exitCode, 0);
    QCOMPARE(tableRows(run.out)[0].status, "no recording date");
    QCOMPARE(run.err, "dalvane-cli: " + path +
                          ": warning: The movie has more than 1000 metadata items; the rest were "
                          "not read.\n");
}

// Every movie fix changed gets back the very creation date it had, to the tick, with content and
// modification time untouched; the batch is then listed as undone and there is nothing left to
// undo; and the undo, a batch of its own, can itself be undone.
void TestDalvaneCli::undoPutsBackTheExactDatesAndCanBeUndone() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
        QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
    }
    freshJournal();
    const QStringList movies = copyFixtures(m_volume->mountPoint() + "/undo");
    QList<QByteArray> createdBefore;
    QList<FileSnapshot> before;
    for (const QString& movie : movies) {
        createdBefore << NtfsVolume::creationTimeBytesByGetfattr(movie);
        QVERIFY(!createdBefore.constLast().isEmpty());
        before << FileSnapshot::of(movie);
    }
    const Run fix = runCli({"fix", m_volume->mountPoint() + "/undo"});
    QCOMPARE(fix.exitCode, 0);
    QList<QByteArray> createdByFix;
    for (const QString& movie : movies) {
        createdByFix << NtfsVolume::creationTimeBytesByGetfattr(movie);
    }

    const Run listed = runCli({"undo", "--list"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.err, QString());
    const QStringList fields = listed.out.trimmed().split(u'\t');
    QCOMPARE(fields.size(), 5);
    const QString fixBatch = fields[0];
    QCOMPARE(fields[3], "-");
    QCOMPARE(fields[4], m_volume->mountPoint() + "/undo");
    const auto recorded = static_cast<int>(
        std::count_if(std::begin(fixtureMovies), std::end(fixtureMovies),
                      [](const FixtureMovie& movie) { return movie.recorded != nullptr; }));
    QCOMPARE(fields[2], QStringLiteral("%1 of %1 changed").arg(recorded));

    // A batch id that is not valid UTF-8 names no batch: it is not taken for the newest one.
    QCOMPARE(runCliWithBytes({"undo", "\xff"}).exitCode, 1);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdByFix[i]);
    }

    const Run undo = runCli({"undo"});
    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.out.count("restored\t"), recorded);
    QVERIFY2(
        undo.err.startsWith("dalvane-cli: undoing batch " + fixBatch) &&
            undo.err.contains(QStringLiteral("%1 of %1 creation dates of batch ").arg(recorded) +
                              fixBatch + " put back"),
        qPrintable(undo.err));
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdBefore[i]);
        QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
    }

    const QStringList batches = runCli({"undo", "--list"}).out.trimmed().split(u'\n');
    QCOMPARE(batches.size(), 2);
    QVERIFY2(batches[0].startsWith(fixBatch) && batches[0].section(u'\t', 3, 3) == "undone",
             qPrintable(batches[0]));
    const QString undoBatch = batches[1].section(u'\t', 0, 0);
    QCOMPARE(batches[1].section(u'\t', 3, 3), "undo of " + fixBatch);

    const Run nothingLeft = runCli({"undo"});
    QCOMPARE(nothingLeft.exitCode, 1);
    QVERIFY2(nothingLeft.err.contains("holds no batch to undo"), qPrintable(nothingLeft.err));

    const Run redo = runCli({"undo", undoBatch});
    QCOMPARE(redo.exitCode, 0);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdByFix[i]);
    }
}

// A file is put back only while it is the file that was changed and has the date that was written:
// one whose date was changed again, one replaced by another file and one edited since are reported
// on standard error and left as they are; the one untouched since is restored.
void TestDalvaneCli::undoLeavesFilesChangedOrReplacedSince() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    freshJournal();
    const QString folder = m_volume->mountPoint() + "/since";
    QVERIFY(QDir().mkpath(folder));
    const QStringList names{"untouched", "redated", "replaced", "edited"};
    QStringList movies;
    for (const QString& name : names) {
        movies << folder + u'/' + name + ".mov";
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movies.constLast()));
    }
    const auto untouchedBefore = dalvane::files::readCreationTime(movies[0]);
    QCOMPARE(runCli({"fix", folder}).exitCode, 0);

    const QDateTime elsewhen(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);
    QVERIFY(!dalvane::files::writeCreationDate(movies[1], elsewhen));
    // Made beside it first, so that it is a different file, and then moved over it.
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/new.mov"));
    QCOMPARE(::rename(qPrintable(folder + "/new.mov"), qPrintable(movies[2])), 0);
    const auto replacedCreated = dalvane::files::readCreationTime(movies[2]);
    const auto editedCreated = dalvane::files::readCreationTime(movies[3]);
    {
        QFile edited(movies[3]);
        QVERIFY(edited.open(QIODevice::Append));
        QCOMPARE(edited.write("x"), qint64{1});
    }

    const Run undo = runCli({"undo"});

    QCOMPARE(undo.exitCode, 1);
    QCOMPARE(undo.out, "restored\t" + movies[0] + u'\n');
    QCOMPARE(dalvane::files::readCreationTime(movies[0]), untouchedBefore);
    QVERIFY2(undo.err.contains(movies[1] + ": Its creation date has been changed again since"),
             qPrintable(undo.err));
    QVERIFY2(undo.err.contains(movies[2] + ": Another file has this name now"),
             qPrintable(undo.err));
    QVERIFY2(undo.err.contains(movies[3] + ": The file has been edited since"),
             qPrintable(undo.err));
    QCOMPARE(dalvane::files::readCreationDate(movies[1]), elsewhen);
    QCOMPARE(dalvane::files::readCreationTime(movies[2]), replacedCreated);
    QCOMPARE(dalvane::files::readCreationTime(movies[3]), editedCreated);
    const Run listed = runCli({"undo", "--list"});
    QCOMPARE(listed.out.split(u'\n')[0].section(u'\t', 3), "partly undone (1 of 4)\t" + folder);
}

// A name or a batch id that holds a terminal's control sequence or a line break reaches undo's rows
// escaped, one row per file or batch.
void TestDalvaneCli::undoRowsAreEscaped() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString journal = freshJournal();
    const QString folder = m_volume->mountPoint() + "/escaped";
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), folder + "/a\x1b]0;title\a\nb.mov"));
    QCOMPARE(runCli({"fix", folder}).exitCode, 0);

    const Run undo = runCli({"undo"});

    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.out, "restored\t" + folder + "/a\\x1b]0;title\\x07\\nb.mov\n");
    QVERIFY2(!undo.err.contains(u'\x1b'), qPrintable(undo.err));

    QFile file(journal);
    QVERIFY(file.open(QIODevice::Append));
    file.write(R"({"record":"intent","id":"1","batch":"evil\u001b]0;x\u0007\nrow",)"
               R"("at":"2024-05-01T00:30:00.000Z","path":"/m.mov","device":"1","inode":"1",)"
               R"("size":1,"modified":"0.000000000","before":null,"after":"0.000000000"})"
               "\n");
    file.close();
    const Run listed = runCli({"undo", "--list"});
    QCOMPARE(listed.out.count(u'\n'), 3);
    QVERIFY2(listed.out.contains("evil\\x1b]0;x\\x07\\nrow\t"), qPrintable(listed.out));
}

// dalvane-cli is killed in a batch of three hundred movies: as soon as the journal holds the
// batch's intents (before or just after its first write), or once the twentieth movie has its new
// date. Every movie has its old creation date or its new one, and undo puts back every old one,
// including changes the program wrote without living to journal their outcomes.
void TestDalvaneCli::killedFixCanBeUndone_data() {
    QTest::addColumn<bool>("afterTheIntents");
    QTest::newRow("as the intents are on disk") << true;
    QTest::newRow("in the middle of the writes") << false;
}

void TestDalvaneCli::killedFixCanBeUndone() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    QFETCH(bool, afterTheIntents);
    const QString journal = freshJournal();
    const QString folder =
        m_volume->mountPoint() + (afterTheIntents ? "/killed-early" : "/killed-midway");
    QVERIFY(QDir().mkpath(folder));
    constexpr int movieCount = 300;
    QStringList movies;
    QList<std::optional<dalvane::time::CreationTime>> createdBefore;
    for (int i = 0; i < movieCount; ++i) {
        movies << QStringLiteral("%1/%2.mov").arg(folder).arg(i, 3, 10, QChar(u'0'));
        QVERIFY(QFile::copy(fixture("creationdate_colon.mov"), movies.constLast()));
        createdBefore << dalvane::files::readCreationTime(movies.constLast());
        QVERIFY(createdBefore.constLast().has_value());
    }
    const auto written = dalvane::time::CreationTime::fromDateTime(*dalvane::core::parseDateTime(
        u"2024-05-01T09:30:00+09:00", dalvane::core::DateTimeForm::Internet));
    const auto reached = [&] {
        if (!afterTheIntents) {
            return dalvane::files::readCreationTime(movies[19]) == written;
        }
        QFile file(journal);
        // A run's intents are written together.
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("\"record\":\"intent\"");
    };

    QProcess fix;
    fix.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"fix", folder});
    QVERIFY(fix.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!reached() && fix.state() == QProcess::Running && waited.elapsed() < runTimeoutMs) {
        QThread::usleep(200);
    }
    QCOMPARE(fix.state(), QProcess::Running);
    ::kill(static_cast<pid_t>(fix.processId()), SIGKILL);
    QVERIFY(fix.waitForFinished());

    int changed = 0;
    for (int i = 0; i < movieCount; ++i) {
        const auto now = dalvane::files::readCreationTime(movies[i]);
        QVERIFY2(now == createdBefore[i] || now == written, qPrintable(movies[i]));
        changed += now == written ? 1 : 0;
    }
    QVERIFY2(changed < movieCount && (afterTheIntents || changed >= 20),
             qPrintable(QString::number(changed)));

    const Run undo = runCli({"undo"});

    QCOMPARE(undo.exitCode, 0);
    QCOMPARE(undo.out.count("restored\t"), changed);
    for (int i = 0; i < movieCount; ++i) {
        QCOMPARE(dalvane::files::readCreationTime(movies[i]), createdBefore[i]);
    }
}

// On a terminal the rows line up under a header, row by row as they are printed, and a progress
// line on standard error counts the movies and is wiped before the program ends; it is there too
// when the rows go to a file.
void TestDalvaneCli::terminalGetsAlignedColumnsAndProgress() {
    const Terminal out;
    const Terminal err;
    if (!out.isOpen() || !err.isOpen()) {
        QSKIP("no pseudo-terminal can be opened here");
    }
    const QTemporaryDir dir;
    const QStringList movies = copyFixtures(dir.path() + "/movies");
    QProcess process;
    process.setStandardOutputFile(out.name());
    process.setStandardErrorFile(err.name());
    process.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"inspect", dir.path() + "/movies"});
    QVERIFY(process.waitForFinished(runTimeoutMs));
    QCOMPARE(process.exitCode(), 0);
    const QStringList lines = out.readAll().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), movies.size() + 1);
    QVERIFY2(lines[0].startsWith("STATUS") && lines[0].endsWith("FILE"), qPrintable(lines[0]));
    const qsizetype recordedColumn = lines[0].indexOf("RECORDED");
    const qsizetype sourceColumn = lines[0].indexOf("SOURCE");
    const qsizetype fileColumn = lines[0].indexOf("FILE");
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QString& line = lines[i + 1];
        QCOMPARE(line.indexOf(movies[i]), fileColumn);
        QCOMPARE(line.mid(recordedColumn).section(u' ', 0, 0), expectedRecorded(movies[i]));
        QCOMPARE(line.mid(sourceColumn, fileColumn - sourceColumn).trimmed(),
                 expectedOf(movies[i]).source);
    }
    const QString progress = err.readAll();
    const QString total = QString::number(movies.size());
    QVERIFY2(progress.contains("\rdalvane-cli: reading 1 of " + total + "\033[K"),
             qPrintable(progress));
    QVERIFY2(progress.contains("\rdalvane-cli: reading " + total + " of " + total + "\033[K"),
             qPrintable(progress));
    // The progress line is wiped before the count of movies that carry other dates.
    const QString hint =
        QStringLiteral("dalvane-cli: %1 of %2 movies name no recording date with "
                       "its zone but carry other dates: --fallback decides from "
                       "those\n")
            .arg(std::count_if(std::begin(fixtureMovies), std::end(fixtureMovies),
                               [](const FixtureMovie& movie) { return movie.fallback != nullptr; }))
            .arg(total);
    QVERIFY2(progress.endsWith("\r\033[K" + hint), qPrintable(progress));
    // Rows going to a file do not silence the progress line while standard error is a terminal.
    QProcess toFile;
    toFile.setStandardOutputFile(dir.filePath("rows.tsv"));
    toFile.setStandardErrorFile(err.name());
    toFile.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"inspect", dir.path() + "/movies"});
    QVERIFY(toFile.waitForFinished(runTimeoutMs));
    QCOMPARE(toFile.exitCode(), 0);
    const QString progressOnly = err.readAll();
    QVERIFY2(progressOnly.contains("\rdalvane-cli: reading 1 of "), qPrintable(progressOnly));
    QVERIFY2(progressOnly.endsWith("\r\033[K" + hint), qPrintable(progressOnly));
    QFile rows(dir.filePath("rows.tsv"));
    QVERIFY(rows.open(QIODevice::ReadOnly));
    QCOMPARE(tableRows(QString::fromUtf8(rows.readAll())).size(), movies.size());

    // With other dates a source is a phrase: it comes after the file, which keeps its column.
    const QString evidence = dir.filePath("evidence");
    QVERIFY(QDir().mkpath(evidence));
    for (const char* name : {"evidence_gopro_zone.mp4", "evidence_xmp.mp4", "no_metadata.mov"}) {
        QVERIFY(QFile::copy(fixture(QLatin1String(name)), evidence + u'/' + QLatin1String(name)));
    }
    QProcess withFallback;
    withFallback.setStandardOutputFile(out.name());
    withFallback.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"inspect", "--fallback", evidence});
    QVERIFY(withFallback.waitForFinished(runTimeoutMs));
    const QStringList sourced = out.readAll().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(sourced.size(), 4);
    QVERIFY2(sourced[0].contains(QRegularExpression("RECORDED +FILE +SOURCE$")),
             qPrintable(sourced[0]));
    const qsizetype sourcedFile = sourced[0].indexOf("FILE");
    QCOMPARE(sourced[1].indexOf(evidence + "/evidence_gopro_zone.mp4"), sourcedFile);
    QVERIFY2(sourced[1].contains("/evidence_gopro_zone.mp4  movie header, camera local time, zone "
                                 "from GoPro time zone"),
             qPrintable(sourced[1]));
    QCOMPARE(sourced[2].indexOf(evidence + "/evidence_xmp.mp4"), sourcedFile);
    QCOMPARE(sourced[3].indexOf(evidence + "/no_metadata.mov"), sourcedFile);

    // The journal's batches under a header, their columns aligned to the widest entry.
    QFile journal(freshJournal());
    QVERIFY(QDir().mkpath(QFileInfo(journal).path()));
    QVERIFY(journal.open(QIODevice::WriteOnly));
    for (const char* line :
         {R"({"record":"intent","id":"1","batch":"b1","at":"2024-05-01T00:30:00.000Z",)"
          R"("path":"/movies/m.mov","device":"1","inode":"1","size":1,)"
          R"("modified":"0.000000000","before":null,"after":"0.000000000"})",
          R"({"record":"intent","id":"2","batch":"a-longer-batch","at":"2024-05-02T00:30:00.000Z",)"
          R"("path":"/elsewhere/n.mov","device":"1","inode":"2","size":1,)"
          R"("modified":"0.000000000","before":null,"after":"0.000000000"})"}) {
        journal.write(QByteArray(line) + '\n');
    }
    journal.close();
    QProcess listing;
    listing.setStandardOutputFile(out.name());
    listing.start(QStringLiteral(DALVANE_CLI_EXECUTABLE), {"undo", "--list"});
    QVERIFY(listing.waitForFinished(runTimeoutMs));
    const QStringList listed = out.readAll().split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(listed.size(), 3);
    QVERIFY2(listed[0].contains(QRegularExpression("^BATCH +BEGUN +CHANGED +STATE +FOLDERS$")),
             qPrintable(listed[0]));
    QVERIFY2(listed[1].contains(QRegularExpression(
                 "^b1 +2024-05-01 00:30:00 \\+00:00  0 of 1 changed  1 interrupted  /movies$")),
             qPrintable(listed[1]));
    QCOMPARE(listed[2].indexOf("/elsewhere"), listed[0].indexOf("FOLDERS"));
}

void TestDalvaneCli::badUsage_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("problem");
    QTest::newRow("nothing") << QStringList{} << "no command given";
    QTest::newRow("unknown command") << QStringList{"frob", "x.mov"} << "unknown command 'frob'";
    QTest::newRow("no path") << QStringList{"inspect"}
                             << "inspect needs at least one movie or folder";
    QTest::newRow("unknown option")
        << QStringList{"inspect", "--frob", "x.mov"} << "inspect does not take the option '--frob'";
    QTest::newRow("--json is for inspect")
        << QStringList{"fix", "--json", "x.mov"} << "fix does not take the option '--json'";
    QTest::newRow("--dry-run is for fix") << QStringList{"inspect", "--dry-run", "x.mov"}
                                          << "inspect does not take the option '--dry-run'";
    QTest::newRow("--ext without a value")
        << QStringList{"fix", "x.mov", "--ext"} << "--ext needs an extension, such as mp4";
    QTest::newRow("--ext with an empty value")
        << QStringList{"inspect", "--ext=", "x.mov"} << "'' is not a file extension";
    QTest::newRow("--ext is not for undo")
        << QStringList{"undo", "--ext", "mp4"} << "undo does not take the option '--ext'";
    QTest::newRow("--dates-from without a folder")
        << QStringList{"inspect", "x.mov", "--dates-from"}
        << "--dates-from needs the folder of the original movies";
    QTest::newRow("--dates-from is not for undo")
        << QStringList{"undo", "--dates-from=x"}
        << "undo does not take the option '--dates-from=x'";
    QTest::newRow("undo with two batches")
        << QStringList{"undo", "a", "b"} << "undo takes one batch id or path, or --list alone";
    QTest::newRow("a value for an option that takes none")
        << QStringList{"inspect", "--json=yes", "x.mov"}
        << "inspect does not take the option '--json=yes'";
    QTest::newRow("a word after one dash")
        << QStringList{"inspect", "-json", "x.mov"} << "inspect does not take the option '-json'";
    QTest::newRow("the first unknown option is named")
        << QStringList{"fix", "x.mov", "--list", "--json"}
        << "fix does not take the option '--list'";
    QTest::newRow("undo with --list and a batch")
        << QStringList{"undo", "--list", "a"} << "undo takes one batch id or path, or --list alone";
    QTest::newRow("--ext with a path")
        << QStringList{"inspect", "--ext", "a/b", "x.mov"} << "'a/b' is not a file extension";
    QTest::newRow("--shift without a value")
        << QStringList{"fix", "x.mov", "--shift"}
        << "--shift needs an offset, such as +01:00 or -00:30:15";
    QTest::newRow("--shift and --anchor")
        << QStringList{"fix", "--shift=+01:00", "--anchor=x.mov=2024-05-01T10:30:00", "x.mov"}
        << "give --shift or --anchor, not both";
    QTest::newRow("--shift is not for undo") << QStringList{"undo", "--shift=+01:00"}
                                             << "undo does not take the option '--shift=+01:00'";
}

// Bad usage touches no file (x.mov does not exist, and no message says so), prints the problem and
// the usage, and exits with 2.
void TestDalvaneCli::badUsage() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, problem);

    const Run run = runCli(arguments);

    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.out, QString());
    const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), "dalvane-cli: " + problem);
    // Every option of inspect and fix is named.
    QVERIFY2(lines.value(1).startsWith("Usage: dalvane-cli inspect"), qPrintable(run.err));
    QVERIFY2(lines.value(2).trimmed() == "[--shift OFFSET | --anchor FILE=TIME] PATH...",
             qPrintable(run.err));
    QVERIFY2(lines.value(3).contains("dalvane-cli fix [--dry-run] [--fallback] [--mtime]"),
             qPrintable(run.err));
    QVERIFY2(lines.value(4).contains("[--shift OFFSET | --anchor FILE=TIME]"), qPrintable(run.err));
    QVERIFY2(lines.value(5).contains("dalvane-cli undo [--list | BATCH_ID | PATH]"),
             qPrintable(run.err));
    QVERIFY2(lines.value(6).contains("--version"), qPrintable(run.err));
    QCOMPARE(lines.size(), 7);
}

// A shift or an anchor that names no moment is refused before anything is read or written, with
// the modification time asked for too on a disk where it could be set: the movies, their times and
// the journal stay as they were.
void TestDalvaneCli::badShiftsWriteNothing_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<bool>("usage");
    QTest::newRow("a shift without minutes")
        << "--shift=+1"
        << "'+1' is not a shift: give +HH:MM or -HH:MM, with :SS for seconds, "
           "such as +01:00 or -00:30:15"
        << true;
    QTest::newRow("60 minutes") << "--shift=-01:60"
                                << "'-01:60' is not a shift: give +HH:MM or -HH:MM, with :SS for "
                                   "seconds, such as +01:00 or -00:30:15"
                                << true;
    QTest::newRow("an anchor without a time")
        << "--anchor=MOVIE"
        << "'MOVIE' is not an anchor: give FILE=YYYY-MM-DDTHH:MM:SS, the "
           "movie's true local time, optionally followed by its offset such as "
           "+02:00"
        << true;
    QTest::newRow("an anchor on 30 February")
        << "--anchor=MOVIE=2024-02-30T10:00:00"
        << "'MOVIE=2024-02-30T10:00:00' is not an anchor: give FILE=YYYY-MM-DDTHH:MM:SS, the "
           "movie's true local time, optionally followed by its offset such as +02:00"
        << true;
    QTest::newRow("an anchor without a recording date")
        << "--anchor=NO_DATE=2024-05-01T10:30:00"
        << "--anchor: NO_DATE: it has no recording date to anchor the others on" << false;
    QTest::newRow("an anchor that is no file") << "--anchor=MISSING=2024-05-01T10:30:00"
                                               << "--anchor: MISSING: " << false;
}

void TestDalvaneCli::badShiftsWriteNothing() {
    QFETCH(QString, option);
    QFETCH(QString, problem);
    const QTemporaryDir folder;
    const QStringList movies = copyFixtures(folder.filePath("movies"));
    const QString noDate = folder.filePath("movies/no_metadata.mov");
    const QString missing = folder.filePath("movies/missing.mov");
    option.replace("NO_DATE", noDate).replace("MISSING", missing).replace("MOVIE", movies.first());
    problem.replace("NO_DATE", noDate).replace("MISSING", missing).replace("MOVIE", movies.first());
    const QString journal = freshJournal();
    QList<FileSnapshot> before;
    for (const QString& movie : movies) {
        before << FileSnapshot::of(movie);
    }

    for (const QString& command : {QStringLiteral("fix"), QStringLiteral("inspect")}) {
        const Run run = runCli({command, "--mtime", option, folder.filePath("movies")});

        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.out, QString());
        const QStringList lines = run.err.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.value(0).startsWith("dalvane-cli: " + problem), qPrintable(run.err));
        QFETCH(bool, usage);
        QCOMPARE(lines.size(), usage ? 7 : 1);
    }
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const FileSnapshot after = FileSnapshot::of(movies[i]);
        QVERIFY2(after == before[i], qPrintable(before[i].changesIn(after)));
        QCOMPARE(after.statusChangeNs(), before[i].statusChangeNs());
    }
    QVERIFY(!QFileInfo::exists(journal));
}

// A zero shift moves nothing: every movie gets its own recording moment, and the run ends as one
// without a shift would; a script that computes its shift need not treat "no correction" apart.
void TestDalvaneCli::zeroShiftMovesNothing() {
    const QTemporaryDir folder;
    copyFixtures(folder.filePath("movies"));
    const QString journal = freshJournal();

    const Run plain = runCli({"inspect", "--json", folder.filePath("movies")});
    const Run zero = runCli({"inspect", "--json", "--shift=+00:00", folder.filePath("movies")});
    const Run dryRun = runCli({"fix", "--dry-run", folder.filePath("movies")});
    const Run zeroDryRun =
        runCli({"fix", "--dry-run", "--shift=-00:00:00", folder.filePath("movies")});

    QCOMPARE(zero.exitCode, plain.exitCode);
    QCOMPARE(zeroDryRun.exitCode, dryRun.exitCode);
    const QStringList lines = plain.out.split(u'\n', Qt::SkipEmptyParts);
    const QStringList zeroLines = zero.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(zeroLines.size(), lines.size());
    QCOMPARE(lines.size(), 15);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QJsonObject line = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        const QJsonObject zeroLine = QJsonDocument::fromJson(zeroLines[i].toUtf8()).object();
        for (const char* key : {"path", "recordingDateStr", "timezone", "canChangeCreationDate"}) {
            QCOMPARE(zeroLine[key], line[key]);
        }
    }
    QVERIFY(!QFileInfo::exists(journal));
}

// A batch shifted by an hour and seventeen seconds: the dry run shows each movie's moment and
// writes nothing; the fix writes exactly that moment (read with a tool that is not ours) and
// nothing else; the journal lists the batch with its shift; the undo puts back the very bytes the
// creation dates had. An anchor on one movie's true time gives every movie the same shift.
void TestDalvaneCli::shiftedFixLandsExactlyAndUndoesExactly() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
        QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
    }
    freshJournal();
    const QString folder = m_volume->mountPoint() + "/shifted";
    const QStringList movies = copyFixtures(folder);
    QList<QByteArray> createdBefore;
    QList<FileSnapshot> before;
    for (const QString& movie : movies) {
        createdBefore << NtfsVolume::creationTimeBytesByGetfattr(movie);
        before << FileSnapshot::of(movie);
    }
    const qint64 shift = 3600 + 17;
    // Tab-separated rows carry the moment the shift gives after the recording date.
    const auto shiftedRows = [](const QString& out) {
        QList<std::pair<Row, QString>> rows;
        for (const QString& line : out.split(u'\n', Qt::SkipEmptyParts)) {
            QStringList fields = line.split(u'\t');
            const QString moment = fields.size() > 3 ? fields.takeAt(3) : QString();
            rows.append({tableRows(fields.join(u'\t')).value(0), moment});
        }
        return rows;
    };
    const auto expectedMoment = [shift](const QString& recorded) {
        const QDateTime moment =
            dalvane::core::parseDateTime(recorded, dalvane::core::DateTimeForm::Any)
                ->addSecs(shift);
        return dalvane::core::formatInternetDateTime(moment);
    };

    const Run dryRun = runCli({"fix", "--dry-run", "--shift=+01:00:17", folder});
    QCOMPARE(dryRun.exitCode, 0);
    const auto planned = shiftedRows(dryRun.out);
    QCOMPARE(planned.size(), movies.size());
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QString recorded = expectedRecorded(movies[i]);
        QCOMPARE(planned[i].first.path, movies[i]);
        QCOMPARE(planned[i].first.recorded, recorded);
        if (recorded == u"-") {
            QCOMPARE(planned[i].second, "-");
            continue;
        }
        QCOMPARE(planned[i].first.status, "would change");
        // In the zone the movie was recorded in.
        QCOMPARE(planned[i].second.mid(19), recorded.mid(19));
        QCOMPARE(utcOf(planned[i].second), expectedMoment(recorded));
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdBefore[i]);
    }

    const Run fix = runCli({"fix", "--shift=+01:00:17", folder});
    QCOMPARE(fix.err, QString());
    QCOMPARE(fix.exitCode, 0);
    const auto changed = shiftedRows(fix.out);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        const QString recorded = expectedRecorded(movies[i]);
        const std::optional<QDateTime> created = NtfsVolume::creationTimeByGetfattr(movies[i]);
        if (recorded == u"-") {
            QCOMPARE(changed[i].first.status, "no recording date");
            QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdBefore[i]);
        } else {
            QCOMPARE(changed[i].first.status, "changed");
            QCOMPARE(changed[i].first.created, expectedMoment(recorded));
            QCOMPARE(changed[i].second, planned[i].second);
            QVERIFY(created);
            QCOMPARE(dalvane::core::formatInternetDateTime(*created), expectedMoment(recorded));
        }
        QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
    }

    const Run listed = runCli({"undo", "--list"});
    QCOMPARE(listed.exitCode, 0);
    QCOMPARE(listed.out.trimmed().section(u'\t', 3, 3), "shifted by +01:00:17");

    // Read through the anchor's eyes, the batch is now where the anchor says it belongs.
    const QString anchor = folder + "/creationdate_colon.mov";
    const Run anchored = runCli({"inspect", "--anchor=" + anchor + "=2024-05-01T10:30:17", folder});
    QCOMPARE(anchored.exitCode, 0);
    for (const auto& [row, moment] : shiftedRows(anchored.out)) {
        QCOMPARE(row.status, row.recorded == u"-" ? "no recording date" : "same");
    }

    const Run undo = runCli({"undo"});
    QCOMPARE(undo.exitCode, 0);
    for (qsizetype i = 0; i < movies.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(movies[i]), createdBefore[i]);
        QCOMPARE(FileSnapshot::of(movies[i]), before[i]);
    }
    const QStringList batches = runCli({"undo", "--list"}).out.trimmed().split(u'\n');
    QCOMPARE(batches.size(), 2);
    QCOMPARE(batches[0].section(u'\t', 3, 3), "undone, shifted by +01:00:17");
}

// A folder with nothing to work on is said to be one, for each command, and is not taken for
// work done.
void TestDalvaneCli::folderWithoutMoviesIsReported_data() {
    QTest::addColumn<QStringList>("command");
    QTest::newRow("inspect") << QStringList{"inspect"};
    QTest::newRow("inspect --json") << QStringList{"inspect", "--json"};
    QTest::newRow("fix") << QStringList{"fix"};
    QTest::newRow("fix --dry-run") << QStringList{"fix", "--dry-run"};
}

void TestDalvaneCli::folderWithoutMoviesIsReported() {
    QFETCH(QStringList, command);
    const QTemporaryDir dir;
    const QString empty = dir.filePath("empty");
    const QString holding = dir.filePath("holding");
    QVERIFY(QDir().mkpath(empty));
    QVERIFY(QDir().mkpath(holding));
    QFile notes(holding + "/notes.txt");
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    // Without a recording date: nothing for a fix to do to it on any disk.
    const QString movie = dir.filePath("clip.mov");
    QVERIFY(QFile::copy(fixture("no_metadata.mov"), movie));

    const Run run = runCli(command + QStringList{empty, movie, holding});

    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err, "dalvane-cli: No movies found in " + empty +
                          "\ndalvane-cli: No movies found in " + holding + "\n");
    QCOMPARE(pathsOf(command.contains("--json") ? jsonRows(run.out) : tableRows(run.out)),
             QStringList{movie});
}

void TestDalvaneCli::version() {
    const Run run = runCli({"--version"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY2(QRegularExpression(QStringLiteral("^dalvane-cli \\d+\\.\\d+\\.\\d+\n$"))
                 .match(run.out)
                 .hasMatch(),
             qPrintable(run.out));
}

void TestDalvaneCli::help() {
    const Run run = runCli({"fix", "--help"});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.err, QString());
    QVERIFY2(run.out.startsWith("Usage: dalvane-cli inspect"), qPrintable(run.out));
    QVERIFY2(run.out.contains("--dry-run"), qPrintable(run.out));
    QVERIFY2(run.out.contains("--version"), qPrintable(run.out));
    QVERIFY2(run.out.contains("fix and fix --dry-run exit alike"), qPrintable(run.out));
    QVERIFY2(run.out.contains("[--dates-from FOLDER]...\n"), qPrintable(run.out));
}

// Each re-encode takes its original's moment, ahead of its own header, with or without other dates;
// one that cannot is left with its own and says why.
void TestDalvaneCli::datesFromOriginals() {
    if (!ffmpegSkipReason().isEmpty()) {
        QSKIP(qPrintable(ffmpegSkipReason()));
    }
    const QTemporaryDir dir;
    const QString originals = dir.filePath("card");
    const QString reencodes = dir.filePath("small");
    QVERIFY(makeReencodes(originals, reencodes));
    const QString fromMetadata = "original movie %1 (its metadata)";
    const QStringList expected{
        // Its own date agrees within two minutes.
        "2024-05-01T09:30:00+09:00\t" + fromMetadata.arg("CONF.mov") + "\tCONF-1.mov",
        "-\t-\tCONF.mov",
        "-\t-\tDUP-compressed.mp4\t(no date from an original: 2 originals match: DUP.mov, "
        "DUP.mp4)",
        "2024-05-01T09:30:00+09:00\t" + fromMetadata.arg("IMG_0001.MOV") +
            "\tIMG_0001 (1)-converted.mp4",
        "2024-05-01T09:30:00+09:00\t" + fromMetadata.arg("IMG_0001.MOV") + "\tIMG_0001_edit.mov",
        "-\t-\tOTHER.mp4\t(no date from an original: no original named like it in " + originals +
            ")",
        "-\t-\tTRIM_small.mp4\t(no date from an original: the original TRIM.mov is 0.1 s long, "
        "this movie 3.0 s)",
    };
    for (const bool fallback : {false, true}) {
        const QStringList options = fallback ? QStringList{"--fallback"} : QStringList{};
        const Run run = runCli(QStringList{"inspect", "--dates-from=" + originals} + options +
                               QStringList{reencodes});
        QStringList rows;
        for (const Row& row : tableRows(run.out)) {
            // The creation date and a disk's refusal depend on where the test runs.
            const QString reason = row.failure.startsWith(u'(') ? u'\t' + row.failure : QString();
            rows << row.recorded + u'\t' + row.source + u'\t' + QFileInfo(row.path).fileName() +
                        reason;
        }
        QCOMPARE(rows, expected);
        QCOMPARE(tableRows(run.out).at(1).status, "conflict");
        // Without an original, the movie header is what other dates decide from.
        const Run own = runCli(QStringList{"inspect"} + options +
                               QStringList{reencodes + "/IMG_0001_edit.mov"});
        QCOMPARE(tableRows(own.out).value(0).recorded, fallback ? "2025-03-01T10:00:00Z" : "-");
    }

    // The conflict names both moments, as the JSON line does.
    const Run json = runCli({"inspect", "--json", "--dates-from", originals,
                             reencodes + "/CONF.mov", reencodes + "/OTHER.mp4"});
    const QStringList lines = json.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QJsonObject conflict = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    QCOMPARE(conflict["conflict"], QJsonValue(true));
    const QJsonObject other = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    QCOMPARE(other["noOriginalReason"].toString(), "no original named like it in " + originals);

    // A folder of originals that is not there is said so, and every movie is still read.
    const Run missing =
        runCli({"inspect", "--dates-from", dir.filePath("gone"), reencodes + "/IMG_0001_edit.mov"});
    QCOMPARE(missing.exitCode, 1);
    // Without its original the re-encode carries only other dates, and is told where to look.
    QCOMPARE(missing.err, QStringLiteral("dalvane-cli: %1: No folder of original movies there\n"
                                         "dalvane-cli: 1 of 1 movies name no recording date with "
                                         "its zone but carry other dates: --fallback decides from "
                                         "those\n")
                              .arg(dir.filePath("gone")));
    QCOMPARE(tableRows(missing.out).size(), 1);
}

// On a disk that stores creation dates, the original's moment lands and undo puts back the date
// each re-encode had.
void TestDalvaneCli::fixTakesTheOriginalsMomentAndUndoPutsItBack() {
    if (!ffmpegSkipReason().isEmpty()) {
        QSKIP(qPrintable(ffmpegSkipReason()));
    }
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
        QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
    }
    freshJournal();
    const QTemporaryDir dir;
    const QString reencodes = m_volume->mountPoint() + "/reencodes";
    QVERIFY(makeReencodes(dir.filePath("card"), reencodes));
    const QStringList taking{reencodes + "/CONF-1.mov", reencodes + "/IMG_0001 (1)-converted.mp4",
                             reencodes + "/IMG_0001_edit.mov"};
    QList<QByteArray> before;
    for (const QString& movie : taking) {
        before << NtfsVolume::creationTimeBytesByGetfattr(movie);
    }
    const QByteArray otherBefore =
        NtfsVolume::creationTimeBytesByGetfattr(reencodes + "/OTHER.mp4");

    const Run fix = runCli({"fix", "--dates-from=" + dir.filePath("card"), reencodes});

    // The conflict is left alone, and said so.
    QCOMPARE(fix.exitCode, 1);
    QVERIFY2(fix.err.contains("1 movie was left as it is"), qPrintable(fix.err));
    QStringList changed;
    for (const Row& row : tableRows(fix.out)) {
        if (row.status == "changed") {
            changed << row.path;
            QCOMPARE(row.created, "2024-05-01T00:30:00Z");
        }
    }
    QCOMPARE(changed, taking);
    const QDateTime moment(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC);
    for (const QString& movie : taking) {
        QCOMPARE(NtfsVolume::creationTimeByGetfattr(movie), std::optional(moment));
    }
    QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(reencodes + "/OTHER.mp4"), otherBefore);

    const Run undo = runCli({"undo"});
    QCOMPARE(undo.exitCode, 0);
    for (qsizetype i = 0; i < taking.size(); ++i) {
        QCOMPARE(NtfsVolume::creationTimeBytesByGetfattr(taking[i]), before[i]);
    }
}

// Each tier of the other dates, one fixture each, with its source, its evidence and the conflict
// flag on every JSON line.
void TestDalvaneCli::inspectDecidesFromTheEvidence() {
    struct Case {
        const char* name;
        const char* recorded;
        const char* source;
    };
    const Case cases[] = {
        {"VID_20240501_093000.mp4", "2024-05-01T09:30:00+02:00",
         "movie header, UTC, zone from the file name"},
        {"VID_20240601_120000.mp4", "2024-06-01T12:00:00Z",
         "file name, assumed this computer's zone"},
        {"evidence_conflict.mp4", "-", "-"},
        {"evidence_gopro_zone.mp4", "2024-05-01T09:30:00+02:00",
         "movie header, camera local time, zone from GoPro time zone"},
        {"evidence_gps_local.mp4", "2024-05-01T09:30:00+02:00",
         "movie header, camera local time, zone from GPS time"},
        {"evidence_gps_utc.mp4", "2024-05-01T07:30:00Z",
         "movie header, UTC, confirmed by GPS time"},
        {"evidence_sony.mp4", "2024-05-01T09:30:00+09:00",
         "Sony XML creation date, with its offset"},
        {"evidence_takeout.mp4", "2024-05-01T07:30:00Z", "Google Takeout photoTakenTime, UTC"},
        {"evidence_xmp.mp4", "2024-05-01T09:30:00+02:00", "XMP CreateDate, with its offset"},
        {"evidence_xmp_uuid.mp4", "2024-05-01T09:30:00+02:00", "XMP CreateDate, with its offset"},
    };
    const QTemporaryDir dir;
    QVERIFY(QFile::copy(fixture("evidence_takeout.mp4.supplemental-metadata.json"),
                        dir.filePath("evidence_takeout.mp4.supplemental-metadata.json")));
    QStringList movies;
    for (const Case& movie : cases) {
        movies << dir.filePath(QLatin1String(movie.name));
        QVERIFY(QFile::copy(fixture(QLatin1String(movie.name)), movies.last()));
    }

    // Without the switch these movies name no recording date, and the lines are as they always
    // were: no evidence, no conflict.
    const Run plain = runCli({"inspect", "--json", dir.path()});
    for (const QString& line : plain.out.split(u'\n', Qt::SkipEmptyParts)) {
        const QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        QVERIFY(object["recordingDateStr"].isNull());
        QVERIFY(!object.contains("evidence") && !object.contains("conflict"));
    }

    const Run run = runCli({"inspect", "--json", "--fallback", dir.path()});

    QCOMPARE(run.err, QString());
    QCOMPARE(run.exitCode, 0);
    const QList<Row> rows = jsonRows(run.out);
    QCOMPARE(pathsOf(rows), movies);
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QCOMPARE(rows[i].recorded, QLatin1String(cases[i].recorded));
        QCOMPARE(rows[i].source, QLatin1String(cases[i].source));
        const QJsonObject line = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(line["conflict"].toBool(), rows[i].recorded == u"-");
        QVERIFY(!line["evidence"].toArray().isEmpty());
    }
    // The conflict names both sides, with their moments.
    const QJsonObject conflict = QJsonDocument::fromJson(lines[2].toUtf8()).object();
    QCOMPARE(conflict["canChangeCreationDate"].toBool(), false);
    QCOMPARE(conflict["evidence"].toArray()[2].toObject(),
             (QJsonObject{{"source", "XMP CreateDate"},
                          {"text", "2024-05-01T09:30:00+02:00"},
                          {"moment", "2024-05-01T07:30:00Z"}}));
    QCOMPARE(conflict["evidence"].toArray()[1].toObject(),
             (QJsonObject{{"source", "GPS time"},
                          {"text", "240501093000.000"},
                          {"moment", "2024-05-01T09:30:00Z"}}));
    const Run table = runCli({"inspect", "--fallback", movies[2]});
    QCOMPARE(tableRows(table.out)[0].status, "conflict");
    QVERIFY2(tableRows(table.out)[0].failure.contains("differ by 120 minutes"),
             qPrintable(table.out));
}

// On NTFS: a camera whose header holds its local time, with a GPS time two hours earlier, gets the
// UTC moment of its recording; a movie whose dates disagree is left exactly as it was.
void TestDalvaneCli::fixLandsCameraLocalTimeOnUtcAndLeavesConflictsAlone() {
    if (!m_volume->isMounted()) {
        QSKIP(qPrintable(m_volume->skipReason()));
    }
    const QString folder = m_volume->mountPoint() + "/evidence";
    QVERIFY(QDir().mkpath(folder));
    const QString local = folder + "/evidence_gps_local.mp4";
    const QString conflicting = folder + "/evidence_conflict.mp4";
    for (const QString& movie : {conflicting, local}) {
        QVERIFY(QFile::copy(fixture(QFileInfo(movie).fileName()), movie));
    }
    const FileSnapshot before = FileSnapshot::of(conflicting);
    const std::optional<QDateTime> conflictCreated =
        NtfsVolume::creationTimeByGetfattr(conflicting);

    const Run dryRun = runCli({"fix", "--dry-run", "--fallback", folder});
    const Run run = runCli({"fix", "--fallback", folder});

    // A conflict is a movie left as it is although its dates may be wrong: a script is told.
    for (const Run& each : {dryRun, run}) {
        QCOMPARE(each.err, "dalvane-cli: 1 movie was left as it is: dates in it disagree\n");
        QCOMPARE(each.exitCode, 1);
    }
    const QList<Row> rows = tableRows(run.out);
    QCOMPARE(pathsOf(rows), (QStringList{conflicting, local}));
    QCOMPARE(rows[0].status, "conflict");
    QCOMPARE(rows[1].status, "changed");
    QCOMPARE(rows[1].created, "2024-05-01T07:30:00Z");
    QCOMPARE(NtfsVolume::creationTimeByGetfattr(local),
             std::optional(QDateTime(QDate(2024, 5, 1), QTime(7, 30), Qt::UTC)));
    QCOMPARE(NtfsVolume::creationTimeByGetfattr(conflicting), conflictCreated);
    QCOMPARE(FileSnapshot::of(conflicting), before);
}

// Without the switch, every fixture's JSON line is what it was before other dates were read
// (inspect_without_other_dates.jsonl, written then), byte for byte but for what depends on the
// copy: its folder, its creation date and the reason its disk cannot store one; and but for the
// "unreadableReason" every line has carried since.
void TestDalvaneCli::inspectWithoutOtherDatesIsAsBefore() {
    QFile golden(QFINDTESTDATA("inspect_without_other_dates.jsonl"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    const QList<QByteArray> expected = golden.readAll().split('\n');
    const QTemporaryDir dir;
    const QDir fixtures = QFileInfo(fixture("no_metadata.mov")).dir();
    for (const QString& name : fixtures.entryList({"*.mov", "*.mp4"}, QDir::Files)) {
        QVERIFY(QFile::copy(fixtures.filePath(name), dir.filePath(name)));
    }

    const Run run = runCli({"inspect", "--json", dir.path()});

    QCOMPARE(run.exitCode, 0);
    QList<QByteArray> lines;
    for (const QString& line : run.out.split(u'\n', Qt::SkipEmptyParts)) {
        QJsonObject object = QJsonDocument::fromJson(line.toUtf8()).object();
        object["path"] = QFileInfo(object["path"].toString()).fileName();
        object["createdStr"] = "<created>";
        if (object["cannotStoreReason"].isString()) {
            object["cannotStoreReason"] = "<reason>";
        }
        // Every line has said since why a file could not be read; all of these could be.
        QCOMPARE(object.take("unreadableReason"), QJsonValue());
        lines << QJsonDocument(object).toJson(QJsonDocument::Compact);
    }
    QCOMPARE(lines, expected.mid(0, expected.size() - 1));
}

QTEST_GUILESS_MAIN(TestDalvaneCli)
#include "tst_dalvane_cli.moc"
