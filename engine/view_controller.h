#pragma once

#include "engine/app_host.h"
#include "engine/engine.h"
#include "engine/graphics_driver_preload.h"
#include "kit/view_controller.h"

#include <QPointer>
#include <QQuickItem>
#include <QSize>
#include <QUrl>
#include <memory>

class QQmlEngine;
class QQuickWindow;

namespace dalvane::engine {

// The view controller that shows the UI: constructing one brings up an engine with its default
// settings, starts the UI library, which hands its root back through runApp(), and creates the
// view the UI draws into.
//
// The UI library is libdalvane-app next to the program (in the build tree) or in the
// installation's library folder, lib/dalvane beside the program's bin folder (when installed). A
// library that is missing, has no entry, or whose UI cannot be loaded is reported on standard error
// and shown in the view in place of the UI.
//
// The view embeds a Qt Quick window, which draws the UI straight to the screen from Qt Quick's
// render thread.
class ViewController : public kit::ViewController, public AppHost {
    Q_OBJECT

public:
    // Size of the view until a window gives it another one.
    static constexpr QSize defaultViewSize{1024, 768};

    ViewController();
    ~ViewController() override;

    QWidget* view() override;
    // The UI's root decides, through its function closeRequested() when it has one: it returns
    // false to keep the window open, and Qt.quit() closes the window once it may.
    bool viewShouldClose() override;
    Engine& engine() { return *m_engine; }
    // The window embedded in view() that the UI draws into.
    QQuickWindow* quickWindow() const { return m_quickWindow; }
    // What the view shows: the UI's root, or the page that says why the UI cannot be shown.
    QQuickItem* rootObject() const { return m_root; }

    // AppHost: shows `root`, called by the UI library's entry through runApp().
    void run(const QUrl& root) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void startApp();
    void createView();
    void showFailure(const QString& description);
    // Shows `root` in place of what the view showed, which goes.
    void setRoot(QQuickItem* root);
    // Puts the root into the view's window, once both exist.
    void placeRoot();
    void fitRootToView();

    std::unique_ptr<Engine> m_engine;
    GraphicsDriverPreload m_driverPreload;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    QPointer<QQuickItem> m_root;
    QQuickWindow* m_quickWindow = nullptr;
    QPointer<QWidget> m_view;
};

} // namespace dalvane::engine
