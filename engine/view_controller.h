#pragma once

#include "engine/app_host.h"
#include "engine/engine.h"
#include "engine/plugin_registrar.h"
#include "kit/view_controller.h"

#include <QPointer>
#include <QSize>
#include <QUrl>
#include <memory>

class QQuickWidget;

namespace dalvane::engine {

// The view controller that shows the UI: constructing one brings up an engine with its default
// settings, creates the view the UI draws into, and starts the UI library, which hands its root
// back through runApp(). It is also the registry through which the host's plugins join the
// engine.
//
// The UI library is libdalvane-app next to the program (in the build tree) or in the
// installation's library folder, lib/dalvane beside the program's bin folder (when installed). A
// library that is missing, has no entry, or whose UI cannot be loaded is reported on standard error
// and shown in the view in place of the UI.
class ViewController : public kit::ViewController, public AppHost, public PluginRegistry {
    Q_OBJECT

public:
    // Size of the view until a window gives it another one.
    static constexpr QSize defaultViewSize{1024, 768};

    ViewController();
    ~ViewController() override;

    QWidget* view() override;
    Engine& engine() { return *m_engine; }

    PluginRegistrar registrarForPlugin(const QString& pluginName) override;

    // AppHost: shows `root`, called by the UI library's entry through runApp().
    void run(const QUrl& root) override;

private:
    void startApp();
    void showFailure(const QString& description);

    std::unique_ptr<Engine> m_engine;
    QPointer<QQuickWidget> m_view;
};

} // namespace dalvane::engine
