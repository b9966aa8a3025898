#pragma once

#include "engine/app_delegate.h"

namespace dalvane::host {

// The application's delegate: ends the application with its window, and once launching has
// finished answers the metadata channel of the UI shown in the main window.
class AppDelegate : public engine::AppDelegate {
    Q_OBJECT

public:
    AppDelegate() = default;

    bool applicationShouldTerminateAfterLastWindowClosed() override;

    // Installs the metadata channel's handler on the messenger of the main window's engine, then
    // lets the base class finish launching. Without a main window whose content is the engine's
    // view controller it writes one line to standard output and stops there: the UI runs on,
    // but its channel calls find no handler.
    void applicationDidFinishLaunching(const kit::Notification& notification) override;
};

} // namespace dalvane::host
