#include "engine/view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <exception>

namespace dalvane::engine {

namespace {

// The entry every UI library exports: registers what the UI needs and calls runApp().
using AppEntry = void (*)();
constexpr const char* appEntrySymbol = "dalvane_app_main";

// Relative to the program's folder: beside the program in the build tree, the installation's
// library folder when installed. QLibrary adds the platform's prefix and suffix.
const QStringList& appLibraryPaths() {
    static const QStringList paths{
        QStringLiteral("dalvane-app"),
        QStringLiteral(DALVANE_INSTALLED_LIBRARY_DIR "/dalvane-app"),
    };
    return paths;
}

QUrl failurePage() {
    return QUrl(QStringLiteral("qrc:/dalvane/engine/failure_page.qml"));
}

} // namespace

// The UI is built while the graphics driver loads on a thread of its own, and the view, whose
// window would otherwise load the driver on this thread, comes once it has.
ViewController::ViewController()
    : m_engine(std::make_unique<Engine>())
    , m_qmlEngine(std::make_unique<QQmlEngine>()) {
    AppHost::setCurrent(this);
    // The UI's way to close its window, after it kept the window open to finish its work.
    connect(m_qmlEngine.get(), &QQmlEngine::quit, this, [this] {
        if (m_view != nullptr) {
            m_view->window()->close();
        }
    });
    startApp();
    createView();
}

// The UI goes before the view and the QML engine it was made by, and all of them before the engine
// the UI talks through.
ViewController::~ViewController() {
    delete m_root;
    delete m_view;
}

QWidget* ViewController::view() {
    return m_view;
}

bool ViewController::viewShouldClose() {
    if (m_root == nullptr || m_root->metaObject()->indexOfMethod("closeRequested()") < 0) {
        return true;
    }
    QVariant mayClose = true;
    QMetaObject::invokeMethod(m_root, "closeRequested", Q_RETURN_ARG(QVariant, mayClose));
    return mayClose.toBool();
}

void ViewController::run(const QUrl& root) {
    QQmlComponent component(m_qmlEngine.get(), root);
    QObject* object = component.isReady() ? component.create() : nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (item == nullptr) {
        delete object;
        QStringList errors;
        for (const QQmlError& error : component.errors()) {
            errors.append(error.toString());
        }
        if (errors.isEmpty() && object != nullptr) {
            errors.append(QStringLiteral("its root is not an Item"));
        }
        showFailure(QStringLiteral("the UI could not be loaded from %1: %2")
                        .arg(root.toString(), errors.join(QStringLiteral("; "))));
        return;
    }
    setRoot(item);
}

void ViewController::createView() {
    m_driverPreload.waitUntilLoaded();
    m_quickWindow = new QQuickWindow;
    m_quickWindow->resize(defaultViewSize);
    m_qmlEngine->setIncubationController(m_quickWindow->incubationController());
    connect(m_quickWindow, &QWindow::widthChanged, this, &ViewController::fitRootToView);
    connect(m_quickWindow, &QWindow::heightChanged, this, &ViewController::fitRootToView);
    m_view = QWidget::createWindowContainer(m_quickWindow);
    m_view->resize(defaultViewSize);
    m_view->setFocusPolicy(Qt::StrongFocus);
    m_view->installEventFilter(this);
    placeRoot();
}

// The view hands the keyboard focus on to the window the UI draws in whenever the view gets it,
// even when the UI's window is blocked by a modal dialog that has the focus, which would then lose
// it. While a modal window is open, the view keeps the focus for itself.
bool ViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view && event->type() == QEvent::FocusIn &&
        QGuiApplication::modalWindow() != nullptr) {
        return true;
    }
    return kit::ViewController::eventFilter(watched, event);
}

void ViewController::setRoot(QQuickItem* root) {
    delete m_root;
    m_root = root;
    placeRoot();
}

void ViewController::placeRoot() {
    if (m_root != nullptr && m_quickWindow != nullptr) {
        m_root->setParentItem(m_quickWindow->contentItem());
        fitRootToView();
    }
}

void ViewController::fitRootToView() {
    if (m_root != nullptr) {
        m_root->setSize(m_quickWindow->size());
    }
}

void ViewController::startApp() {
    const QDir programFolder(QCoreApplication::applicationDirPath());
    QStringList problems;
    for (const QString& path : appLibraryPaths()) {
        QLibrary library(QDir::cleanPath(programFolder.filePath(path)));
        if (!library.load()) {
            problems.append(library.errorString());
            continue;
        }
        const auto entry = reinterpret_cast<AppEntry>(library.resolve(appEntrySymbol));
        if (entry == nullptr) {
            showFailure(QStringLiteral("the UI library %1 has no entry %2")
                            .arg(library.fileName(), QString::fromLatin1(appEntrySymbol)));
            return;
        }
        try {
            entry();
        } catch (const std::exception& failure) {
            showFailure(QStringLiteral("the UI library failed to start: %1")
                            .arg(QString::fromUtf8(failure.what())));
        }
        return;
    }
    showFailure(QStringLiteral("the UI library could not be loaded: %1")
                    .arg(problems.join(QStringLiteral("; "))));
}

void ViewController::showFailure(const QString& description) {
    qCritical().noquote() << QStringLiteral("%1: %2").arg(QCoreApplication::applicationName(),
                                                          description);
    QQmlComponent component(m_qmlEngine.get(), failurePage());
    setRoot(qobject_cast<QQuickItem*>(
        component.createWithInitialProperties({{QStringLiteral("description"), description}})));
}

} // namespace dalvane::engine
