/*
 * Sets up a running application around a Qt Quick window, so that tests can click in it and read
 * its items and pixels. The constructor connects bridge, engine, service container, scripted
 * dialog and window host, and start() then runs the library's entry against them. The helpers look
 * items up by object name in the root the window host loaded, so they depend on a root having been
 * set. The container and the current host are shared by the whole process, which is why one
 * harness should be gone before the next is built.
 */
#include "tests/ui/view/app_harness.h"

#include "core/planned_record.h"
#include "core/protocol.h"
#include "engine/method_channel.h"
#include "host/bridge/metadata_bridge.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "tests/support/scene_items.h"

#include <QQuickItem>
#include <QSGRendererInterface>
#include <QTest>
#include <algorithm>

namespace dalvane::testing {

namespace {

constexpr QSize windowSize{900, 640};

} // namespace

WindowHost::WindowHost() {
    // The root item follows the window, so a test that resizes the view also lays the screen out
    // again.
    m_view.setResizeMode(QQuickView::SizeRootObjectToView);
    m_view.resize(windowSize);
    setCurrent(this);
}

void WindowHost::run(const QUrl& root) {
    m_root = root;
    m_view.setSource(root);
    m_view.show();
}

AppHarness::AppHarness()
    : m_bridge(
          std::make_unique<host::MetadataBridge>(host::journal::JournalFile::atDefaultLocation()))
    , m_engine(std::make_unique<engine::Engine>()) {
    const engine::MethodChannel channel(core::protocol::channelName, m_engine->messenger());
    // The handler borrows the bridge through a plain pointer. That holds because m_bridge is
    // declared before m_engine and is therefore destroyed after it.
    channel.setMethodCallHandler([bridge = m_bridge.get()](const engine::MethodCall& call,
                                                           const engine::MethodResult& result) {
        bridge->handleMethodCall(call, result);
    });
    // Services left by an earlier test would otherwise still be registered when the entry runs.
    state::ServiceContainer::instance().clear();
    m_dialog = ScriptedFileDialog::install();
    m_host = std::make_unique<WindowHost>();
}

AppHarness::~AppHarness() {
    // The window goes first, so that no item is still showing the controller when the container is
    // emptied.
    m_host.reset();
    state::ServiceContainer::instance().clear();
    open_file_dialog::OpenFileDialog::setBackend(nullptr);
    m_engine.reset();
}

bool AppHarness::start() {
    dalvane_app_main();
    return QTest::qWaitForWindowExposed(&view());
}

QString AppHarness::drawingProblem() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return QStringLiteral("No X server to draw on with OpenGL: run the test under xvfb-run.");
    }
    const QSGRendererInterface* renderer = view().rendererInterface();
    if (renderer == nullptr || renderer->graphicsApi() != QSGRendererInterface::OpenGL) {
        return QStringLiteral("Qt Quick does not draw with OpenGL here (set QT_QUICK_BACKEND=rhi), "
                              "and other renderers leave out the Material style's layers.");
    }
    return {};
}

QQuickItem* AppHarness::item(const QString& objectName) const {
    QQuickItem* root = m_host->view().rootObject();
    if (root != nullptr && root->objectName() == objectName) {
        return root;
    }
    return findItem(root, objectName);
}

QQuickItem* AppHarness::child(QQuickItem* parent, const QString& objectName) {
    return findItem(parent, objectName);
}

QQuickItem* AppHarness::row(int index) const {
    QQuickItem* list = item(QStringLiteral("fileList"));
    QQuickItem* row = nullptr;
    if (list != nullptr) {
        // Called by name because the list's C++ class is not public in Qt. `row` stays null when
        // the list has built no item at that position.
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                  Q_ARG(int, index));
    }
    return row;
}

int AppHarness::rowCount() const {
    QQuickItem* list = item(QStringLiteral("fileList"));
    // With -1 for a missing list, showsRows(0) is true only for a list that exists and is empty.
    return list == nullptr ? -1 : list->property("count").toInt();
}

bool AppHarness::showsRows(int count) const {
    const ui::MainViewController* shown = controller();
    if (shown == nullptr || rowCount() != count) {
        return false;
    }
    // A removed row lingers until the list lays itself out again.
    for (int i = 0; i < count; ++i) {
        const QQuickItem* built = row(i);
        // Count and order can match only if each built row carries the key at its own position;
        // rows outside the built range make this false.
        if (built == nullptr || built->property("path").toString() != shown->files()->keyAt(i)) {
            return false;
        }
    }
    return true;
}

ui::MainViewController* AppHarness::controller() const {
    QQuickItem* mainView = item(QStringLiteral("mainView"));
    return mainView == nullptr ? nullptr
                               : qobject_cast<ui::MainViewController*>(
                                     mainView->property("controller").value<QObject*>());
}

void AppHarness::store(const QString& path, const core::FileRecord& record) {
    ui::MainViewController* shown = controller();
    // On failure this leaves only store(), not the test that called it.
    QVERIFY(shown != nullptr);
    // Judged as the service judges what it reads, whatever the test changed of the reading.
    core::FileRecord judged = record;
    judged.verdict = core::verdictOf(record, {}, QDateTime::currentDateTimeUtc());
    shown->files()->store(path, judged);
}

void AppHarness::pick(const QStringList& paths) {
    // The answer has to be in place before the click that makes the screen ask for files.
    m_dialog->answerWith(paths);
    click(item(QStringLiteral("selectButton")));
}

void AppHarness::click(QQuickItem* item) {
    QVERIFY(item != nullptr);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view(), Qt::LeftButton, {}, centre.toPoint());
}

QImage AppHarness::grab() {
    return view().grabWindow().convertToFormat(QImage::Format_RGB32);
}

QColor AppHarness::pixel(const QImage& image, const QQuickItem* item, QPointF point) {
    const QPoint scene = item->mapToScene(point).toPoint();
    return image.pixelColor(scene);
}

int AppHarness::closestDistance(const QImage& image, const QQuickItem* item, QColor colour) {
    const QRect area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
                           .toAlignedRect()
                           .intersected(image.rect());
    // Three channels that each differ by 255 give 765, which is also the result when the item lies
    // wholly outside the image.
    int closest = 3 * 255;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            closest = std::min(closest, colourDistance(image.pixelColor(x, y), colour));
        }
    }
    return closest;
}

} // namespace dalvane::testing
