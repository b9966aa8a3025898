#include "engine/app_host.h"
#include "engine/failure.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "kit/view_controller.h"
#include "kit/window.h"
#include "tests/support/captured_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_task.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <memory>
#include <optional>

// The host's delegate and main window with the engine's real view controller, which loads the
// stand-in UI library built beside this test.

using dalvane::engine::MethodChannel;
using dalvane::engine::Value;
using dalvane::engine::ValueMap;
using dalvane::host::AppDelegate;
using dalvane::host::MainWindow;
using dalvane::kit::StyleMask;
using dalvane::kit::StyleMaskFlag;
using dalvane::testing::fixture;

namespace {

const StyleMask mainStyle = StyleMaskFlag::Titled | StyleMaskFlag::Closable |
                            StyleMaskFlag::Miniaturizable | StyleMaskFlag::Resizable;
const QRect interfaceFrame(120, 80, 700, 500);
constexpr char diagnosticLine[] = "Dalvane: the main window or its engine view controller was not "
                                  "found; the metadata channel is not installed\n";

const dalvane::kit::Notification launching{dalvane::kit::applicationDidFinishLaunchingNotification,
                                           nullptr};

Value metadataRequest() {
    return ValueMap{
        {QStringLiteral("filePath"), fixture(QStringLiteral("creationdate_colon.mov"))}};
}

// What a call on the metadata channel of `controller`'s engine ends with: the reply, or the text
// of the failure.
struct CallOutcome {
    std::optional<Value> reply;
    QString failure;
};

QCoro::Task<CallOutcome> callMetadataChannel(dalvane::engine::ViewController& controller) {
    const MethodChannel channel(QStringLiteral("dalvane/metadata"),
                                controller.engine().messenger());
    CallOutcome outcome;
    try {
        outcome.reply =
            co_await channel.invokeMethod(QStringLiteral("getMovAllMetadata"), metadataRequest());
    } catch (const dalvane::engine::Failure& failure) {
        outcome.failure = failure.text();
    }
    co_return outcome;
}

class PlainViewController : public dalvane::kit::ViewController {
public:
    ~PlainViewController() override { delete m_view; }
    QWidget* view() override { return m_view; }

private:
    QPointer<QWidget> m_view = new QWidget;
};

} // namespace

class HostShellTest : public QObject {
    Q_OBJECT

private slots:
    void mainWindowShowsTheEngineViewAndKeepsItsFrame() {
        MainWindow window(interfaceFrame, mainStyle, true);
        window.awakeFromNib();

        auto* controller =
            qobject_cast<dalvane::engine::ViewController*>(window.contentViewController());
        QVERIFY(controller != nullptr);
        QCOMPARE(dalvane::engine::AppHost::current(), controller);
        // The view was laid out at a size of its own; the window keeps the interface's frame.
        QVERIFY(dalvane::engine::ViewController::defaultViewSize != interfaceFrame.size());
        QCOMPARE(window.frame(), interfaceFrame);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.frame(), interfaceFrame);

        // The UI library was started and its root is what the view shows.
        QQuickItem* root = controller->rootObject();
        QVERIFY(root != nullptr);
        QCOMPARE(root->objectName(), QStringLiteral("standInRoot"));
        QCOMPARE(root->window(), controller->quickWindow());
        QCOMPARE(root->size(), QSizeF(interfaceFrame.size()));
    }

    // The UI draws in a window of its own inside the main window: once the main window is shown
    // and active, the keys typed go to the UI.
    void keysReachTheUiOnceTheWindowIsShown() {
        MainWindow window(interfaceFrame, mainStyle, true);
        window.awakeFromNib();
        auto* controller =
            qobject_cast<dalvane::engine::ViewController*>(window.contentViewController());
        QVERIFY(controller != nullptr && controller->rootObject() != nullptr);

        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_COMPARE(QGuiApplication::focusWindow(),
                     static_cast<QWindow*>(controller->quickWindow()));
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Space);

        QCOMPARE(controller->rootObject()->property("keysReceived").toInt(), 1);
    }

    // Once launching has finished, the UI's calls on the metadata channel are answered.
    void launchingInstallsTheMetadataHandler() {
        MainWindow window(interfaceFrame, mainStyle, true);
        window.awakeFromNib();
        auto& controller =
            *qobject_cast<dalvane::engine::ViewController*>(window.contentViewController());
        const auto delegate = std::make_shared<AppDelegate>();
        delegate->setMainWindow(&window);

        delegate->applicationDidFinishLaunching(launching);

        const CallOutcome outcome = dalvane::testing::runTask(callMetadataChannel(controller));
        QVERIFY2(outcome.failure.isEmpty(), qPrintable(outcome.failure));
        QVERIFY(outcome.reply->find(u"metadata") != nullptr);
        QVERIFY(outcome.reply->find(u"creationDateFs") != nullptr);
    }

    // The handler holds the delegate for as long as the messenger keeps the handler.
    void handlerKeepsTheDelegate() {
        MainWindow window(interfaceFrame, mainStyle, true);
        window.awakeFromNib();
        auto delegate = std::make_shared<AppDelegate>();
        delegate->setMainWindow(&window);
        delegate->applicationDidFinishLaunching(launching);
        const std::weak_ptr<AppDelegate> watched = delegate;

        delegate.reset();

        QVERIFY(!watched.expired());
    }

    void failurePathWritesOneLineAndInstallsNothing_data() {
        QTest::addColumn<QString>("window");

        QTest::newRow("main window not connected") << "MainWindow, unconnected";
        QTest::newRow("window without content") << "plain window";
        QTest::newRow("content from another view controller") << "plain view controller";
    }

    void failurePathWritesOneLineAndInstallsNothing() {
        QFETCH(QString, window);
        MainWindow mainWindow(interfaceFrame, mainStyle, true);
        mainWindow.awakeFromNib();
        dalvane::kit::Window plainWindow(interfaceFrame, mainStyle, true);
        if (window == u"plain view controller") {
            plainWindow.setContentViewController(std::make_unique<PlainViewController>());
        }
        const auto delegate = std::make_shared<AppDelegate>();
        if (window != u"MainWindow, unconnected") {
            delegate->setMainWindow(&plainWindow);
        }

        dalvane::testing::CapturedOutput standardOutput(STDOUT_FILENO);
        delegate->applicationDidFinishLaunching(launching);
        const QByteArray written = standardOutput.text();

        QCOMPARE(written, QByteArray(diagnosticLine));
        // The engine in the main window got no handler: the UI's calls find nobody to answer.
        const CallOutcome outcome = dalvane::testing::runTask(callMetadataChannel(
            *qobject_cast<dalvane::engine::ViewController*>(mainWindow.contentViewController())));
        QVERIFY(!outcome.reply.has_value());
        QVERIFY2(outcome.failure.contains(u"dalvane/metadata"), qPrintable(outcome.failure));
    }
};

QTEST_MAIN(HostShellTest)
#include "tst_shell.moc"
