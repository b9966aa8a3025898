#pragma once

#include "state/transient_notifications.h"

#include <QtQml/qqml.h>

namespace dalvane::ui::qml {

// The state facility is a plain library shared with programs that have no QML, so its queue is
// made known to this module here. The factory matters: without it QML would construct a queue of
// its own, since the type has a default constructor, and would never see what the controller asks
// to show.
struct TransientNotificationsType {
    Q_GADGET
    QML_FOREIGN(dalvane::state::TransientNotifications)
    QML_NAMED_ELEMENT(TransientNotifications)
    QML_SINGLETON

public:
    static dalvane::state::TransientNotifications* create(QQmlEngine* qmlEngine,
                                                          QJSEngine* jsEngine) {
        return dalvane::state::TransientNotifications::create(qmlEngine, jsEngine);
    }
};

} // namespace dalvane::ui::qml
