#pragma once

#include <QObject>
#include <QString>

namespace dalvane::kit {

// Something that happened to the application, as the application tells its delegate about it.
struct Notification {
    QString name;
    // Whatever the notification is about; the application object for the application's own.
    QObject* object = nullptr;
};

inline const QString applicationDidFinishLaunchingNotification =
    QStringLiteral("ApplicationDidFinishLaunching");

} // namespace dalvane::kit
