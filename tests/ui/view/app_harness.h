#pragma once

#include "core/file_record.h"
#include "engine/app_host.h"
#include "engine/engine.h"
#include "tests/support/scripted_file_dialog.h"
#include "ui/controller/main_view_controller.h"

#include <QColor>
#include <QImage>
#include <QQuickView>
#include <QUrl>
#include <memory>

// The UI library's entry, as the engine finds it once it has loaded the library.
extern "C" void dalvane_app_main();

// Skips the calling test when `app` cannot draw as users see it.
#define DALVANE_REQUIRE_DRAWING(app)                                                               \
    do {                                                                                           \
        const QString drawingProblem = (app).drawingProblem();                                     \
        if (!drawingProblem.isEmpty()) {                                                           \
            QSKIP(qPrintable(drawingProblem));                                                     \
        }                                                                                          \
    } while (false)

namespace dalvane::host {
class MetadataBridge;
}

namespace dalvane::testing {

// Shows the UI library's root in a window of its own, as the engine's view does.
class WindowHost : public engine::AppHost {
public:
    WindowHost();

    void run(const QUrl& root) override;

    QQuickView& view() { return m_view; }
    QUrl root() const { return m_root; }

private:
    QQuickView m_view;
    QUrl m_root;
};

// The real App in a real window: an engine with the real metadata bridge on the channel, a fresh
// service container, a scripted file dialog and a window host; start() then runs the library's
// entry. Everything is torn down again, container included, when the harness goes.
class AppHarness {
public:
    AppHarness();
    ~AppHarness();
    AppHarness(const AppHarness&) = delete;
    AppHarness& operator=(const AppHarness&) = delete;

    // Runs the entry and waits until the window is on screen. False when it never shows.
    bool start();
    // Empty when the window draws as the application's users see it, through OpenGL; otherwise
    // why it does not, for tests that look at pixels to skip with.
    QString drawingProblem();

    QQuickView& view() { return m_host->view(); }
    ScriptedFileDialog& dialog() { return *m_dialog; }

    // The first item of that name in the scene, or nullptr.
    QQuickItem* item(const QString& objectName) const;
    // The first item of that name under `parent`, or nullptr.
    static QQuickItem* child(QQuickItem* parent, const QString& objectName);
    // The row the file list has built for position `index`, or nullptr while it has none.
    QQuickItem* row(int index) const;
    int rowCount() const;
    // Whether the list holds `count` rows and has built every one of them, in the selection's
    // order.
    bool showsRows(int count) const;
    // The controller the main screen shows, or nullptr.
    ui::MainViewController* controller() const;

    // Stores the record straight into the selection the screen shows, as a completed read does.
    void store(const QString& path, const core::FileRecord& record);
    // Lets the dialog answer with `paths` and presses "Select MOV Files" with the mouse.
    void pick(const QStringList& paths);
    void click(QQuickItem* item);

    // What the window shows now.
    QImage grab();
    // The drawn colour at `point` of `item`, from `image`.
    static QColor pixel(const QImage& image, const QQuickItem* item, QPointF point);
    // Of all pixels drawn inside `item`, the distance of the one closest to `colour`.
    static int closestDistance(const QImage& image, const QQuickItem* item, QColor colour);

private:
    // Made before the engine whose platform thread calls it, and gone after it.
    std::unique_ptr<host::MetadataBridge> m_bridge;
    std::unique_ptr<engine::Engine> m_engine;
    std::shared_ptr<ScriptedFileDialog> m_dialog;
    std::unique_ptr<WindowHost> m_host;
};

} // namespace dalvane::testing
