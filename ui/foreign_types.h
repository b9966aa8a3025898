#pragma once

#include "state/observable_ordered_map.h"
#include "state/transient_notifications.h"
#include "ui/controller/main_view_controller.h"

#include <QtQml/qqml.h>

// The state facility and the controller are plain libraries; these make their types known to the
// QML module, so that screens can name them and reach the process-wide notification queue.
namespace dalvane::ui::qml {

struct TransientNotificationsForeign {
    Q_GADGET
    QML_FOREIGN(dalvane::state::TransientNotifications)
    QML_NAMED_ELEMENT(TransientNotifications)
    QML_SINGLETON

public:
    // Without this factory QML would construct a queue of its own, since the type has a default
    // constructor, and would never see what the controller asks to show.
    static dalvane::state::TransientNotifications* create(QQmlEngine* qmlEngine,
                                                          QJSEngine* jsEngine) {
        return dalvane::state::TransientNotifications::create(qmlEngine, jsEngine);
    }
};

struct ObservableOrderedMapForeign {
    Q_GADGET
    QML_FOREIGN(dalvane::state::ObservableOrderedMap)
    QML_NAMED_ELEMENT(ObservableOrderedMap)
    QML_UNCREATABLE("An ObservableOrderedMap belongs to the C++ object that exposes it")
};

struct MainViewControllerForeign {
    Q_GADGET
    QML_FOREIGN(dalvane::ui::MainViewController)
    QML_NAMED_ELEMENT(MainViewController)
    QML_UNCREATABLE("The main screen obtains its controller from Controllers")
};

} // namespace dalvane::ui::qml
