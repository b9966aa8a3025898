/*
 * Runs the kit's real entry point several times within one test process, on Qt's offscreen
 * platform, and checks its exit status, its standard error and the order in which it calls into a
 * window class and a delegate class. Both classes append to the one list that events() returns,
 * while lastWindowAnswer and refuseLaunching steer the delegate. These outlive a run, so init()
 * resets all three before each test, and a test sets the switches before it calls
 * runApplication().
 */
#include "kit/application_delegate.h"
#include "kit/application_main.h"
#include "kit/class_registry.h"
#include "kit/window.h"
#include "tests/support/captured_output.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <stdexcept>
#include <vector>

// applicationMain() runs the classes its interface file (kit_interface.json, built into this test
// as the program's main interface) names: these record what happens to them, in order.

namespace {

// Built on the first call, so it is ready whichever object or test reaches it first. It lives as
// long as the process, and entries pile up until init() clears them.
QStringList& events() {
    static QStringList recorded;
    return recorded;
}

enum class LastWindowAnswer { Terminate, KeepRunning };
// Read twice in a run: once to decide whether a timer has to end the event loop, and once as the
// delegate's answer itself.
LastWindowAnswer lastWindowAnswer = LastWindowAnswer::Terminate;
bool refuseLaunching = false;
// What the test ends the event loop with when the delegate keeps the application running.
constexpr int exitCodeOfTest = 7;

// A null window reads as hidden, so an outlet that was never connected shows up in the recorded
// text.
QString visibility(const QWidget* window) {
    return window != nullptr && window->isVisible() ? QStringLiteral("shown")
                                                    : QStringLiteral("hidden");
}

} // namespace

class RecordingWindow : public dalvane::kit::Window {
    Q_OBJECT

public:
    RecordingWindow(const QRect& contentRect, dalvane::kit::StyleMask style, bool defer)
        : Window(contentRect, style, defer) {
        events().append(QStringLiteral("window made"));
    }

    // Records before handing on to the base class, so the entry shows the window as it was when
    // the call arrived: frame already applied, not yet on screen.
    void awakeFromNib() override {
        events().append(QStringLiteral("awakeFromNib, window %1 %2x%3 at %4,%5")
                            .arg(visibility(this))
                            .arg(frame().width())
                            .arg(frame().height())
                            .arg(frame().x())
                            .arg(frame().y()));
        Window::awakeFromNib();
    }
};

class RecordingDelegate : public dalvane::kit::ApplicationDelegate {
    Q_OBJECT
    Q_PROPERTY(dalvane::kit::Window* window READ window WRITE setWindow)

public:
    dalvane::kit::Window* window() const { return m_window; }
    void setWindow(dalvane::kit::Window* window) {
        events().append(QStringLiteral("outlet set"));
        m_window = window;
    }

    void applicationDidFinishLaunching(const dalvane::kit::Notification& notification) override {
        events().append(QStringLiteral("didFinishLaunching %1, window %2")
                            .arg(notification.name, visibility(m_window)));
        // Throws after the event is recorded but before the window is closed, so a refused launch
        // never gets as far as the question about the last window.
        if (refuseLaunching) {
            throw std::runtime_error("launching refused");
        }
        m_window->close();
        if (lastWindowAnswer == LastWindowAnswer::KeepRunning) {
            // exit() has no effect on an event loop that has not started, so the call is put off
            // until the loop runs timers. With KeepRunning, closing the window does not end the
            // loop, and this does.
            QTimer::singleShot(50, [] { QCoreApplication::exit(exitCodeOfTest); });
        }
    }

    bool applicationShouldTerminateAfterLastWindowClosed() override {
        events().append(QStringLiteral("asked after the last window"));
        return lastWindowAnswer == LastWindowAnswer::Terminate;
    }

private:
    // Becomes null by itself when the window is destroyed, so the delegate, which does not own it,
    // keeps no dangling pointer.
    QPointer<dalvane::kit::Window> m_window;
};

namespace {

// Constructed before main(), so both names can be looked up by the time a test starts the
// application.
const dalvane::kit::DelegateClass<RecordingDelegate> delegateClass("RecordingDelegate");
const dalvane::kit::WindowClass<RecordingWindow> windowClass("RecordingWindow");

// `arguments` after Qt's own, as the system would give them.
int runApplication(QList<QByteArray> arguments = {}) {
    QByteArray program("kit_application_main");
    QByteArray platformOption("-platform");
    QByteArray platform("offscreen");
    std::vector<char*> argv{program.data(), platformOption.data(), platform.data()};
    // Taken by reference so that the pointers lead into the list's own buffers, which last until
    // applicationMain() has returned; a copy would die with each turn of the loop.
    for (QByteArray& argument : arguments) {
        argv.push_back(argument.data());
    }
    // argv ends with a null pointer that argc leaves out: without extra arguments the vector holds
    // four entries and argc is 3.
    argv.push_back(nullptr);
    return dalvane::kit::applicationMain(static_cast<int>(argv.size() - 1), argv.data());
}

} // namespace

class ApplicationMainTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        events().clear();
        refuseLaunching = false;
        lastWindowAnswer = LastWindowAnswer::Terminate;
    }

    void runsTheInterfaceInOrder_data() {
        QTest::addColumn<bool>("keepRunning");
        QTest::addColumn<int>("exitCode");

        // Closing the last window ends the loop with 0 only because the delegate says so.
        QTest::newRow("delegate terminates") << false << 0;
        QTest::newRow("delegate keeps running") << true << exitCodeOfTest;
    }

    void runsTheInterfaceInOrder() {
        QFETCH(bool, keepRunning);
        QFETCH(int, exitCode);
        lastWindowAnswer =
            keepRunning ? LastWindowAnswer::KeepRunning : LastWindowAnswer::Terminate;

        QCOMPARE(runApplication(), exitCode);

        // The list is the same for both rows, since the delegate is asked either way; only the
        // exit code, 0 or 7, tells them apart.
        QCOMPARE(events(), QStringList({
                               QStringLiteral("window made"),
                               QStringLiteral("outlet set"),
                               QStringLiteral("awakeFromNib, window hidden 320x200 at 40,30"),
                               QStringLiteral("didFinishLaunching ApplicationDidFinishLaunching, "
                                              "window shown"),
                               QStringLiteral("asked after the last window"),
                           }));
    }

    void failedLaunchIsReportedAndEndsWithStatusOne() {
        refuseLaunching = true;
        dalvane::testing::CapturedOutput standardError(STDERR_FILENO);

        const int status = runApplication();

        // An exact comparison, so any further output on standard error fails the test too.
        QCOMPARE(standardError.text(), QByteArray("KitStartup: cannot start: launching refused\n"));
        QCOMPARE(status, 1);
    }

    // Decoded, the name would be the one beside it with U+FFFD in its place, which exists.
    void namesThatAreNotUtf8AreNotOpened() {
        const QTemporaryDir dir;
        const QString decoded = dir.filePath(QStringLiteral("bad\uFFFD.mov"));
        QFile twin(decoded);
        QVERIFY(twin.open(QIODevice::WriteOnly));
        twin.close();
        dalvane::testing::CapturedOutput standardError(STDERR_FILENO);

        // Joined as bytes because a QString could not carry 0xFF, a byte that never occurs in
        // UTF-8.
        const int status = runApplication({QFile::encodeName(dir.path()) + "/bad\xff.mov"});

        // A refused name does not stop the launch: the run goes on and ends with 0 through the
        // delegate's default answer.
        QCOMPARE(status, 0);
        QCOMPARE(standardError.text(), "kit_application_main: cannot open '" +
                                           QFile::encodeName(decoded) +
                                           "': the name is not valid UTF-8\n");
    }

    void unknownClassesAreNamed() {
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 dalvane::kit::ClassRegistry::makeDelegate(QStringLiteral("Nope")));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, dalvane::kit::ClassRegistry::makeWindow(
                                                         QStringLiteral("Nope"), {}, {}, true));
    }
};

// No application object is made here, because applicationMain() brings its own and Qt allows just
// one at a time.
QTEST_APPLESS_MAIN(ApplicationMainTest)
#include "tst_application_main.moc"
