#pragma once

#include "kit/notification.h"

#include <QObject>
#include <memory>

namespace dalvane::kit {

// What the application asks and tells about its life. The main interface file names the class;
// applicationMain() creates one and keeps it until the event loop has ended. It is shared, not
// owned: whatever must keep the delegate alive beyond that (a handler that refers to it) takes a
// reference with shared_from_this().
//
// Outlets are Q_PROPERTYs of a window pointer type that the interface file connects by name.
class ApplicationDelegate : public QObject,
                            public std::enable_shared_from_this<ApplicationDelegate> {
    Q_OBJECT

public:
    ApplicationDelegate() = default;
    ~ApplicationDelegate() override;

    // Once, when the event loop has started and the main interface's window is on screen.
    virtual void applicationDidFinishLaunching(const Notification& notification);

    // Asked each time the last window has closed: true ends the event loop. Defaults to false,
    // which keeps the application running without windows.
    virtual bool applicationShouldTerminateAfterLastWindowClosed();
};

} // namespace dalvane::kit
