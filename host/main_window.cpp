#include "host/main_window.h"

#include "engine/plugin_registrar.h"
#include "engine/view_controller.h"
#include "kit/class_registry.h"
#include "plugins/open_file_dialog/native/plugin_registration.h"

#include <memory>

namespace dalvane::host {

namespace {

const kit::WindowClass<MainWindow> mainWindowClass("MainWindow");

void registerPlugins(engine::PluginRegistry& registry) {
    open_file_dialog::registerWithRegistrar(
        registry.registrarForPlugin(open_file_dialog::pluginName));
}

} // namespace

MainWindow::MainWindow(const QRect& contentRect, kit::StyleMask style, bool defer)
    : kit::Window(contentRect, style, defer) {}

void MainWindow::awakeFromNib() {
    auto controller = std::make_unique<engine::ViewController>();
    engine::ViewController& registry = *controller;
    const QRect windowFrame = frame();
    setContentViewController(std::move(controller));
    // The content view controller brought the size of its view; the window keeps its own.
    setFrame(windowFrame, true);
    registerPlugins(registry);
    kit::Window::awakeFromNib();
}

} // namespace dalvane::host
