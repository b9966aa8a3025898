#pragma once

#include <QUrl>

namespace dalvane::engine {

// Whatever shows the UI: the engine's view sets itself as the current host before it starts the UI
// library, and the UI library's entry hands its root component to it with runApp().
class AppHost {
public:
    virtual ~AppHost();

    // Shows `root` (a QML component) as the whole of the UI.
    virtual void run(const QUrl& root) = 0;

    static void setCurrent(AppHost* host);
    static AppHost* current();
};

// Hands `root` to the current host. Throws std::logic_error when no host is set.
void runApp(const QUrl& root);

} // namespace dalvane::engine
