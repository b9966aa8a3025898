#include "engine/view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStringList>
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

ViewController::ViewController()
    : m_engine(std::make_unique<Engine>())
    , m_view(new QQuickWidget) {
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view->resize(defaultViewSize);
    m_view->setFocusPolicy(Qt::StrongFocus);
    AppHost::setCurrent(this);
    startApp();
}

// The view, and the UI in it, goes before the engine it talks through.
ViewController::~ViewController() {
    delete m_view;
}

QWidget* ViewController::view() {
    return m_view;
}

PluginRegistrar ViewController::registrarForPlugin(const QString& pluginName) {
    return {pluginName, m_engine->messenger()};
}

void ViewController::run(const QUrl& root) {
    m_view->setSource(root);
    if (m_view->status() != QQuickWidget::Ready) {
        QStringList errors;
        for (const QQmlError& error : m_view->errors()) {
            errors.append(error.toString());
        }
        showFailure(QStringLiteral("the UI could not be loaded from %1: %2")
                        .arg(root.toString(), errors.join(QStringLiteral("; "))));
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
    m_view->setSource(failurePage());
    if (QQuickItem* page = m_view->rootObject()) {
        page->setProperty("description", description);
    }
}

} // namespace dalvane::engine
