#include "kit/main_interface.h"
#include "tests/host/screen_reading.h"
#include "tests/host/x_session.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/fixtures.h"
#include "tests/support/ntfs_volume.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <functional>

// The real program, driven as a person would drive it: on a private X server, through its window
// and Qt's own file dialog, with the mouse and the keyboard, judged by what the screen shows and
// by what ends up on disk.

using dalvane::testing::FileSnapshot;
using dalvane::testing::fixture;
using dalvane::testing::NtfsVolume;
using dalvane::testing::XSession;

namespace {

constexpr int startMs = 30'000;
constexpr int screenMs = 30'000;
constexpr int exitMs = 20'000;
constexpr int collectMs = 200;
constexpr QRgb whiteCard = qRgb(0xFF, 0xFF, 0xFF);
constexpr QRgb greyCard = qRgb(0xEE, 0xEE, 0xEE);

struct Movie {
    QString name;
    // The recording date the movie's metadata holds, as an instant.
    QDateTime recorded;
};

const QList<Movie>& movies() {
    static const QList<Movie> all{
        // 2024-05-01T09:30:00+09:00
        {QStringLiteral("creationdate_colon.mov"),
         QDateTime(QDate(2024, 5, 1), QTime(0, 30), Qt::UTC)},
        // 2023-11-20T18:05:42+0100
        {QStringLiteral("creationdate_nocolon.mov"),
         QDateTime(QDate(2023, 11, 20), QTime(17, 5, 42), Qt::UTC)},
        // 2022-07-04T06:15:00-07:00
        {QStringLiteral("creationdate_negative.mov"),
         QDateTime(QDate(2022, 7, 4), QTime(13, 15), Qt::UTC)},
    };
    return all;
}

// The three names as the file dialog's name field takes several files.
QString quotedNames() {
    QStringList quoted;
    for (const Movie& movie : movies()) {
        quoted.append(QStringLiteral("\"%1\"").arg(movie.name));
    }
    return quoted.join(u' ');
}

bool copyMovies(const QString& folder) {
    for (const Movie& movie : movies()) {
        if (!QFile::copy(fixture(movie.name), QDir(folder).filePath(movie.name))) {
            return false;
        }
    }
    return true;
}

// Polls the screen until `seen` holds or the time is up; returns the last screenshot.
QImage waitForScreen(const XSession& session, const std::function<bool(const QImage&)>& seen) {
    const QDeadlineTimer deadline(screenMs);
    QImage shot;
    do {
        shot = session.screenshot();
        if (seen(shot)) {
            break;
        }
        QThread::msleep(200);
    } while (!deadline.hasExpired());
    return shot;
}

// One run of a host program on the session's server, started in `folder`.
class RunningProgram {
public:
    RunningProgram(const XSession& session, const QString& program, const QString& folder,
                   const QStringList& arguments = {}, const QProcessEnvironment& extra = {}) {
        QProcessEnvironment environment = session.environment();
        environment.insert(extra);
        m_process.setProcessEnvironment(environment);
        m_process.setWorkingDirectory(folder);
        m_process.start(program, arguments);
        m_process.waitForStarted(startMs);
    }
    ~RunningProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The test runs no event loop: output arrives, and an end is noticed, only while waiting.
    bool isRunning() {
        collect();
        return m_process.state() == QProcess::Running;
    }
    QByteArray standardOutput() {
        collect();
        return m_output;
    }
    QByteArray standardError() {
        collect();
        return m_errors;
    }

    // How the program stands, for a failure message.
    QString report() {
        const QString errors = QString::fromLocal8Bit(standardError());
        const QString state =
            isRunning()
                ? QStringLiteral("running")
                : QStringLiteral("ended with status %1 (%2)")
                      .arg(m_process.exitCode())
                      .arg(m_process.exitStatus() == QProcess::NormalExit ? "exited" : "crashed");
        return QStringLiteral("the program is %1; standard error:\n%2").arg(state, errors);
    }

    // Waits for the program to end by itself; true when it ended with status 0.
    bool endsCleanly() {
        m_process.waitForFinished(exitMs);
        return m_process.state() == QProcess::NotRunning &&
               m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }

private:
    void collect() {
        while (m_process.waitForReadyRead(collectMs)) {
        }
        m_output += m_process.readAllStandardOutput();
        m_errors += m_process.readAllStandardError();
    }

    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

// Presses "Select MOV Files" and picks the three movies in the file dialog by typing their names.
bool pickMovies(const XSession& session, XSession::WindowId mainWindow, const QRect& frame) {
    const QImage start = waitForScreen(session, [&](const QImage& shot) {
        return !dalvane::testing::raisedButtons(shot, frame).isEmpty();
    });
    const QList<QRect> buttons = dalvane::testing::raisedButtons(start, frame);
    if (buttons.isEmpty()) {
        return false;
    }
    session.click(buttons.first().center());
    if (!session.waitForFocusOtherThan(mainWindow, startMs)) {
        return false;
    }
    session.type(quotedNames());
    session.key(QStringLiteral("Return"));
    return true;
}

// The rows the main screen shows: white cards for movies that can change, grey ones for the rest.
int rows(const QImage& shot, const QRect& frame) {
    const QRect cards = dalvane::testing::cardEdge(frame);
    return dalvane::testing::bandsOfColour(shot, cards, whiteCard) +
           dalvane::testing::bandsOfColour(shot, cards, greyCard);
}

// The icon a window manager shows for `window`, as the program set it: xprop prints the
// _NET_WM_ICON cardinals, width and height first.
QString windowIconProperty(const XSession& session, XSession::WindowId window) {
    QProcess xprop;
    xprop.setProcessEnvironment(session.environment());
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_ICON")});
    xprop.waitForFinished(startMs);
    return QString::fromLocal8Bit(xprop.readAllStandardOutput());
}

} // namespace

class EndToEndTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        m_interface = dalvane::kit::MainInterface::load(QStringLiteral(DALVANE_MAIN_INTERFACE));
    }

    void windowHasTheInterfaceFrameAndClosingEndsTheProgram() {
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        RunningProgram program(session, QStringLiteral(DALVANE_PROGRAM), QDir::tempPath());

        const auto window = session.waitForWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        QCOMPARE(session.geometry(*window), m_interface.windowFrame);

        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
        QCOMPARE(program.standardOutput(), QByteArray());
    }

    // At twice the scale on a 1600x1000 screen the interface's frame would not fit: the window
    // opens inside the screen, no smaller than its minimum size, so both buttons are in reach.
    void windowFitsTheScreenItOpensOn() {
        const XSession session(QSize(1600, 1000));
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        QProcessEnvironment scaled;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        RunningProgram program(session, QStringLiteral(DALVANE_PROGRAM), QDir::tempPath(), {},
                               scaled);

        const auto window = session.waitForWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        const QRect geometry = session.geometry(*window);
        QVERIFY2(QRect(0, 0, 1600, 1000).contains(geometry),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(geometry.x())
                                .arg(geometry.y())
                                .arg(geometry.width())
                                .arg(geometry.height())));
        QVERIFY(geometry.width() >= 2 * m_interface.windowMinSize.width());
        QVERIFY(geometry.height() >= 2 * m_interface.windowMinSize.height());
        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
    }

    // With a window manager the title bar comes on top of the frame: at twice the scale on a
    // 1280x900 screen the window with its title bar and border still lies within the screen, so
    // that the title bar stays in reach.
    void windowWithItsTitleBarFitsASmallScreen() {
        XSession session(QSize(1280, 900));
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        if (const QString reason = session.startWindowManager(); !reason.isEmpty()) {
            QSKIP(qPrintable(reason));
        }
        QProcessEnvironment scaled;
        scaled.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
        RunningProgram program(session, QStringLiteral(DALVANE_PROGRAM), QDir::tempPath(), {},
                               scaled);

        const auto window = session.waitForFramedWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        // Fitted once the window manager has said how large its decorations are.
        const QRect screen(0, 0, 1280, 900);
        QRect frame = session.frameGeometry(*window);
        for (const QDeadlineTimer deadline(screenMs);
             !screen.contains(frame) && !deadline.hasExpired();
             frame = session.frameGeometry(*window)) {
            QThread::msleep(collectMs);
        }
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        // A title bar is there, and the window is no smaller than its minimum size.
        QVERIFY(frame.height() > session.geometry(*window).height());
        QVERIFY(session.geometry(*window).height() >= 2 * m_interface.windowMinSize.height());
        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
    }

    // Help, version and a wrong option are answered on the terminal, without a window: help and
    // version even without any display to open one on.
    void commandLineIsAnsweredWithoutAWindow_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("platform");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");

        QTest::newRow("--help") << QStringList{QStringLiteral("--help"), QStringLiteral("a.mov")}
                                << "xcb" << 0
                                << "Usage: dalvane [OPTION]... [FILE|FOLDER]...\n"
                                   "Set the creation date of movies to their recording date.\n"
                                << "";
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")} << "xcb" << 0
                                   << "dalvane " DALVANE_VERSION "\n"
                                   << "";
        QTest::newRow("unknown option")
            << QStringList{QStringLiteral("a.mov"), QStringLiteral("--bogus")} << "offscreen" << 2
            << ""
            << "dalvane: unknown option '--bogus'\n"
               "Usage: dalvane [OPTION]... [FILE|FOLDER]...\n"
               "Try 'dalvane --help' for more information.\n";
    }

    void commandLineIsAnsweredWithoutAWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, platform);
        QFETCH(int, status);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        // A runtime folder of its own, so that Qt has nothing to say about a missing one.
        const QTemporaryDir runtime;
        QVERIFY(runtime.isValid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        QProcess program;
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(DALVANE_PROGRAM), arguments);
        QVERIFY(program.waitForFinished(startMs));

        const QString written = QString::fromLocal8Bit(program.readAllStandardOutput());
        const QString complaints = QString::fromLocal8Bit(program.readAllStandardError());
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY2(program.exitCode() == status, qPrintable(complaints));
        QVERIFY2(output.isEmpty() ? written.isEmpty() : written.startsWith(output),
                 qPrintable(written));
        QCOMPARE(complaints, errors);
    }

    // `dalvane FILE FOLDER`: the file and the folder's own movies are rows, as if picked; what is
    // not a movie, hidden or in a subfolder is left out, and a path that does not exist is named
    // on standard error. The window has the application's icon.
    void commandLineFilesAndFoldersBecomeRows() {
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        const QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QDir top(folder.path());
        QVERIFY(top.mkpath(QStringLiteral("card/deeper")));
        for (const auto& [source, name] : std::initializer_list<std::pair<QString, QString>>{
                 {QStringLiteral("creationdate_colon.mov"), QStringLiteral("clip.mov")},
                 {QStringLiteral("creationdate_nocolon.mov"), QStringLiteral("card/one.MOV")},
                 {QStringLiteral("creationdate_negative.mov"), QStringLiteral("card/two.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/notes.txt")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/._one.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/deeper/three.mov")}}) {
            QVERIFY(QFile::copy(dalvane::testing::fixture(source), top.filePath(name)));
        }
        RunningProgram program(session, QStringLiteral(DALVANE_PROGRAM), folder.path(),
                               {QStringLiteral("clip.mov"), QStringLiteral("card"),
                                QStringLiteral("missing.mov"),
                                QStringLiteral("clip.mov/inside.mov")});
        const auto window = session.waitForWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        const QRect frame = session.geometry(*window);

        const QImage shot =
            waitForScreen(session, [&](const QImage& screen) { return rows(screen, frame) == 3; });
        QVERIFY(QDir().mkpath(QStringLiteral(DALVANE_SCREENSHOT_DIR)));
        QVERIFY(shot.copy(frame).save(
            QStringLiteral(DALVANE_SCREENSHOT_DIR "/window_rows_from_command_line.png")));
        QVERIFY2(rows(shot, frame) == 3, qPrintable(program.report()));
        QVERIFY2(program.standardError().contains(
                     "dalvane: cannot open 'missing.mov': no such file or folder\n"),
                 qPrintable(program.report()));
        // A path that cannot be reached says why, rather than that nothing is there.
        QVERIFY2(program.standardError().contains(
                     "dalvane: cannot open 'clip.mov/inside.mov': not a directory\n"),
                 qPrintable(program.report()));
        const QString icon = windowIconProperty(session, *window);
        QVERIFY2(icon.contains(u'='), qPrintable(icon));

        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
    }

    void changesCreationDatesToRecordingDates() {
        NtfsVolume volume;
        if (!volume.isMounted()) {
            QSKIP(qPrintable(volume.skipReason()));
        }
        if (!NtfsVolume::getfattrSkipReason().isEmpty()) {
            QSKIP(qPrintable(NtfsVolume::getfattrSkipReason()));
        }
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        QVERIFY(copyMovies(volume.mountPoint()));
        const QDir folder(volume.mountPoint());
        QList<FileSnapshot> before;
        for (const Movie& movie : movies()) {
            before.append(FileSnapshot::of(folder.filePath(movie.name)));
            QVERIFY(NtfsVolume::creationTimeByGetfattr(folder.filePath(movie.name)) !=
                    movie.recorded);
        }
        RunningProgram program(session, QStringLiteral(DALVANE_PROGRAM), volume.mountPoint());
        const auto window = session.waitForWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        const QRect frame = session.geometry(*window);

        QVERIFY2(pickMovies(session, *window, frame), qPrintable(program.report()));

        // Three white rows: every file can change. The change button is the second blue one.
        const QRect cardEdge = dalvane::testing::cardEdge(frame);
        QImage shot = waitForScreen(session, [&](const QImage& screen) {
            return dalvane::testing::bandsOfColour(screen, cardEdge, whiteCard) == 3 &&
                   dalvane::testing::raisedButtons(screen, frame).size() == 2;
        });
        QCOMPARE(dalvane::testing::bandsOfColour(shot, cardEdge, whiteCard), 3);
        const QList<QRect> buttons = dalvane::testing::raisedButtons(shot, frame);
        QCOMPARE(buttons.size(), 2);
        session.click(buttons.last().center());

        // Each row turns grey once its file's creation date equals its recording date.
        shot = waitForScreen(session, [&](const QImage& screen) {
            return dalvane::testing::bandsOfColour(screen, cardEdge, greyCard) == 3;
        });
        QCOMPARE(dalvane::testing::bandsOfColour(shot, cardEdge, greyCard), 3);
        QCOMPARE(dalvane::testing::raisedButtons(shot, frame).size(), 1);
        for (qsizetype i = 0; i < movies().size(); ++i) {
            const QString path = folder.filePath(movies()[i].name);
            QCOMPARE(NtfsVolume::creationTimeByGetfattr(path), movies()[i].recorded);
            QCOMPARE(FileSnapshot::of(path), before[i]);
        }

        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
    }

    // A host whose interface file leaves the delegate's outlet unconnected says so once and
    // answers no channel call: each pick reads nothing and shows a grey row, and the program runs
    // on until it is closed.
    void unconnectedOutletLeavesTheChannelUnanswered() {
        const XSession session;
        if (!session.skipReason().isEmpty()) {
            QSKIP(qPrintable(session.skipReason()));
        }
        const QTemporaryDir folder;
        QVERIFY(folder.isValid() && copyMovies(folder.path()));
        RunningProgram program(session, QStringLiteral(DALVANE_UNCONNECTED_PROGRAM), folder.path());
        const auto window = session.waitForWindow(m_interface.windowTitle, startMs);
        QVERIFY2(window.has_value(), qPrintable(program.report()));
        const QRect frame = session.geometry(*window);

        QVERIFY2(pickMovies(session, *window, frame), qPrintable(program.report()));

        const QRect cardEdge = dalvane::testing::cardEdge(frame);
        const QImage shot = waitForScreen(session, [&](const QImage& screen) {
            return dalvane::testing::bandsOfColour(screen, cardEdge, greyCard) == 3;
        });
        QCOMPARE(dalvane::testing::bandsOfColour(shot, cardEdge, greyCard), 3);
        QCOMPARE(dalvane::testing::raisedButtons(shot, frame).size(), 1);
        QVERIFY2(program.isRunning(), qPrintable(program.report()));
        QCOMPARE(program.standardOutput(),
                 QByteArray("Dalvane: the main window or its engine view controller was not "
                            "found; the metadata channel is not installed\n"));

        QCOMPARE(program.standardError().count("[MOV META ERROR] "), movies().size());

        QVERIFY(session.closeWindow(*window));
        QVERIFY2(program.endsCleanly(), qPrintable(program.report()));
    }

private:
    dalvane::kit::MainInterface m_interface;
};

QTEST_GUILESS_MAIN(EndToEndTest)
#include "tst_end_to_end.moc"
