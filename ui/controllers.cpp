/*
 * Builds a controller, puts it to the container and returns the container's one to QML, turning a
 * standard exception into a JavaScript error.
 */
#include "ui/controllers.h"

#include "state/service_container.h"
#include "ui/controller/main_view_controller.h"

#include <QJSEngine>
#include <memory>

namespace dalvane::ui {

Controllers::Controllers(QObject* parent)
    : QObject(parent) {}

MainViewController* Controllers::obtain() {
    try {
        MainViewController& controller =
            state::ServiceContainer::instance().put(std::make_unique<MainViewController>());
        // Without this, QML could take ownership of the parentless object an invokable returns and
        // garbage-collect it under the container.
        QJSEngine::setObjectOwnership(&controller, QJSEngine::CppOwnership);
        return &controller;
    } catch (const std::exception& failure) {
        if (QJSEngine* engine = qjsEngine(this)) {
            engine->throwError(QStringLiteral("The main screen has no controller: %1")
                                   .arg(QString::fromUtf8(failure.what())));
        }
        return nullptr;
    }
}

} // namespace dalvane::ui
