#include "host/main_window.h"

#include "engine/view_controller.h"
#include "kit/class_registry.h"
#include "plugins/open_file_dialog/native/qt_file_dialog_backend.h"

#include <memory>

namespace dalvane::host {

namespace {

const kit::WindowClass<MainWindow> mainWindowClass("MainWindow");

} // namespace

MainWindow::MainWindow(const QRect& contentRect, kit::StyleMask style, bool defer)
    : kit::Window(contentRect, style, defer) {}

void MainWindow::awakeFromNib() {
    auto controller = std::make_unique<engine::ViewController>();
    const QRect windowFrame = frame();
    setContentViewController(std::move(controller));
    // The content view controller brought the size of its view; the window keeps its own.
    setFrame(windowFrame, true);
    // The application's open-file dialog is the desktop's.
    open_file_dialog::QtFileDialogBackend::registerNative();
    kit::Window::awakeFromNib();
}

} // namespace dalvane::host
