#include "engine/view_controller.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "kit/notification.h"
#include "tests/support/fixtures.h"
#include "tests/support/scene_items.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QWindow>
#include <memory>

// The product's main window, as the host shell makes it with the real UI library, takes movies
// and folders dropped on it. The drag arrives as a desktop's drag does: as Qt's drag and drop
// events to the window, which Qt hands to the widget under the pointer that accepts drops.

using dalvane::host::AppDelegate;
using dalvane::host::MainWindow;
using dalvane::kit::StyleMaskFlag;
using dalvane::testing::colourDistance;
using dalvane::testing::findItem;
using dalvane::testing::fixture;

namespace {

const QRect frame(120, 80, 900, 640);
const dalvane::kit::Notification launching{dalvane::kit::applicationDidFinishLaunchingNotification,
                                           nullptr};
const QColor blue(0x21, 0x96, 0xF3);

} // namespace

class WindowDropTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY(m_folder.isValid());
        const QDir top(m_folder.path());
        QVERIFY(top.mkpath(QStringLiteral("card/deeper")));
        for (const auto& [source, name] : std::initializer_list<std::pair<QString, QString>>{
                 {QStringLiteral("creationdate_colon.mov"), QStringLiteral("first.mov")},
                 {QStringLiteral("creationdate_nocolon.mov"), QStringLiteral("second.MOV")},
                 {QStringLiteral("creationdate_negative.mov"), QStringLiteral("card/b.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/a.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/.hidden.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/clip.mp3")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("card/deeper/c.mov")},
                 {QStringLiteral("no_metadata.mov"), QStringLiteral("notes.txt")}}) {
            QVERIFY(QFile::copy(fixture(source), top.filePath(name)));
        }
    }

    void droppedMoviesAndFolderBecomeRows() {
        MainWindow window(frame,
                          StyleMaskFlag::Titled | StyleMaskFlag::Closable |
                              StyleMaskFlag::Miniaturizable | StyleMaskFlag::Resizable,
                          true);
        window.awakeFromNib();
        const auto delegate = std::make_shared<AppDelegate>();
        delegate->setMainWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        delegate->applicationDidFinishLaunching(launching);
        auto* controller =
            qobject_cast<dalvane::engine::ViewController*>(window.contentViewController());
        QVERIFY(controller != nullptr && controller->rootObject() != nullptr);
        QQuickItem* dropState = findItem(controller->rootObject(), QStringLiteral("dropState"));
        QQuickItem* list = findItem(controller->rootObject(), QStringLiteral("fileList"));
        QVERIFY(dropState != nullptr && list != nullptr);
        QVERIFY(!dropState->isVisible());

        const QDir top(m_folder.path());
        QMimeData dragged;
        dragged.setUrls({QUrl::fromLocalFile(top.filePath(QStringLiteral("first.mov"))),
                         QUrl::fromLocalFile(top.filePath(QStringLiteral("notes.txt"))),
                         QUrl::fromLocalFile(top.filePath(QStringLiteral("second.MOV"))),
                         QUrl::fromLocalFile(top.filePath(QStringLiteral("card"))),
                         QUrl(QStringLiteral("https://example.org/remote.mov"))});
        // A file manager offers to move as well; the window only ever takes a copy, so that
        // nothing is deleted at the source.
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const QPoint at(frame.width() / 2, frame.height() / 2);
        QWindow* handle = window.windowHandle();
        QDragEnterEvent enter(at, offered, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDragMoveEvent move(at + QPoint(10, 10), offered, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &move);
        QVERIFY(move.isAccepted());

        QTRY_VERIFY(dropState->isVisible());
        const QImage during = controller->quickWindow()->grabWindow();
        QVERIFY(!during.isNull());
        QVERIFY(QDir().mkpath(QStringLiteral(DALVANE_SCREENSHOT_DIR)));
        QVERIFY(during.save(QStringLiteral(DALVANE_SCREENSHOT_DIR "/window_drop_in_progress.png")));
        // The frame drawn around the window while something can be let go. Without OpenGL (no X
        // server to draw on) Qt Quick leaves out layers, so only then is the drawing judged.
        if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
            QVERIFY(colourDistance(during.pixelColor(8, frame.height() / 2), blue) <= 30);
        }

        QDropEvent drop(at + QPoint(10, 10), offered, &dragged, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(handle, &drop);
        QVERIFY(drop.isAccepted());
        QCOMPARE(drop.dropAction(), Qt::CopyAction);

        // The two movies, then the folder's own movies by name; nothing else.
        QTRY_COMPARE(list->property("count").toInt(), 4);
        QStringList shown;
        for (int row = 0; row < 4; ++row) {
            QQuickItem* item = nullptr;
            QTRY_VERIFY(QMetaObject::invokeMethod(list, "itemAtIndex",
                                                  Q_RETURN_ARG(QQuickItem*, item),
                                                  Q_ARG(int, row)) &&
                        item != nullptr);
            shown.append(QDir(m_folder.path()).relativeFilePath(item->property("path").toString()));
        }
        QCOMPARE(shown, QStringList({QStringLiteral("first.mov"), QStringLiteral("second.MOV"),
                                     QStringLiteral("card/a.mov"), QStringLiteral("card/b.mov")}));
        QVERIFY(!dropState->isVisible());
    }

private:
    QTemporaryDir m_folder;
};

QTEST_MAIN(WindowDropTest)
#include "tst_window_drop.moc"
