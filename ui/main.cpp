#include "core/metadata_service.h"
#include "engine/app_host.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"

#include <QLoggingCategory>
#include <QUrl>
#include <exception>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "dalvane.startup", QtInfoMsg)

QUrl rootComponent() {
    return QUrl(QStringLiteral("qrc:/qt-project.org/imports/Dalvane/DalvaneApp.qml"));
}

QString oneLine(const char* text) {
    return QString::fromUtf8(text).simplified();
}

// Without the dialog the user cannot pick movies, but everything else still works, so a failure
// here is reported and start-up goes on.
void registerPlugins() {
    try {
        dalvane::open_file_dialog::OpenFileDialog::registerPlatformImplementation();
    } catch (const std::exception& failure) {
        qCWarning(lcStartup).noquote()
            << QStringLiteral("Error registering plugin open_file_dialog: ") +
                   oneLine(failure.what());
    }
}

} // namespace

// The engine looks this up by name once it has loaded the library, and calls it once. A start-up
// that cannot go on (no running engine, no view to show the UI in) throws to the engine, which
// reports it in place of the UI.
extern "C" Q_DECL_EXPORT void dalvane_app_main() { // NOLINT(readability-identifier-naming)
    // Light or dark as the system is, unless the user's environment names a theme of its own.
    if (!qEnvironmentVariableIsSet("QT_QUICK_CONTROLS_MATERIAL_THEME")) {
        qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "System");
    }
    registerPlugins();
    dalvane::state::ServiceContainer::instance().put(
        std::make_unique<dalvane::core::MetadataService>());
    dalvane::engine::runApp(rootComponent());
}
