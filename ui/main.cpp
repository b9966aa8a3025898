#include "engine/app_host.h"
#include "plugins/open_file_dialog/open_file_dialog.h"
#include "state/service_container.h"
#include "ui/service/metadata_service.h"

#include <QLoggingCategory>
#include <QUrl>
#include <exception>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcStartup, "dalvane.startup", QtInfoMsg)

const QUrl rootComponent(QStringLiteral("qrc:/qt-project.org/imports/Dalvane/DalvaneApp.qml"));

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

// The engine looks this up by name once it has loaded the library, and calls it once.
extern "C" Q_DECL_EXPORT void dalvane_app_main() {
    registerPlugins();
    try {
        dalvane::state::ServiceContainer::instance().put(
            std::make_unique<dalvane::ui::MetadataService>());
        dalvane::engine::runApp(rootComponent);
    } catch (const std::exception& failure) {
        // The engine is a C caller: nothing may be thrown back into it.
        qCCritical(lcStartup).noquote()
            << QStringLiteral("Dalvane cannot start: ") + oneLine(failure.what());
    }
}
