#pragma once

#include "ui/controller/main_view_controller.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace dalvane::ui {

// Hands the main screen its controller. Every build of the screen offers a new controller to the
// service container and takes whatever the container keeps, so the first build's controller, and
// with it the user's selection, outlives any rebuild of the screen.
class Controllers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    explicit Controllers(QObject* parent = nullptr);

    // The registered controller, owned by the service container (never by QML). When no controller
    // can be made, a JavaScript error is thrown in the calling engine and null is returned.
    Q_INVOKABLE dalvane::ui::MainViewController* obtain();
};

} // namespace dalvane::ui
