#pragma once

#include "kit/application_delegate.h"
#include "kit/window.h"

#include <QPointer>

namespace dalvane::engine {

// The application delegate of programs that host the engine: it has the outlet through which
// the main interface file hands it the main window.
class AppDelegate : public kit::ApplicationDelegate {
    Q_OBJECT
    Q_PROPERTY(dalvane::kit::Window* mainWindow READ mainWindow WRITE setMainWindow)

public:
    AppDelegate() = default;
    ~AppDelegate() override;

    // The window the main interface file connected, or nullptr; it does not keep the window.
    kit::Window* mainWindow() const { return m_mainWindow; }
    void setMainWindow(kit::Window* window) { m_mainWindow = window; }

private:
    QPointer<kit::Window> m_mainWindow;
};

} // namespace dalvane::engine
