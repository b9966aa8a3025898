#include "host/app_delegate.h"

#include "core/protocol.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"
#include "host/bridge/metadata_bridge.h"
#include "kit/class_registry.h"

#include <cstdio>
#include <memory>

namespace dalvane::host {

namespace {

const kit::DelegateClass<AppDelegate> appDelegateClass("AppDelegate");

void reportMissingEngineView() {
    std::fputs("Dalvane: the main window or its engine view controller was not found; the "
               "metadata channel is not installed\n",
               stdout);
    std::fflush(stdout);
}

} // namespace

bool AppDelegate::applicationShouldTerminateAfterLastWindowClosed() {
    return true;
}

void AppDelegate::applicationDidFinishLaunching(const kit::Notification& notification) {
    const kit::Window* window = mainWindow();
    auto* controller = window != nullptr
                           ? qobject_cast<engine::ViewController*>(window->contentViewController())
                           : nullptr;
    if (controller == nullptr) {
        reportMissingEngineView();
        return;
    }
    const engine::MethodChannel channel(core::protocol::channelName,
                                        controller->engine().messenger());
    // The messenger keeps the handler, and through it the bridge and this delegate, for the rest of
    // the process: whatever answers the UI's calls outlives none of what it answers for.
    channel.setMethodCallHandler(
        [delegate = shared_from_this(),
         bridge = std::make_shared<MetadataBridge>(journal::JournalFile::atDefaultLocation())](
            const engine::MethodCall& call, const engine::MethodResult& result) {
            bridge->handleMethodCall(call, result);
        });
    engine::AppDelegate::applicationDidFinishLaunching(notification);
}

} // namespace dalvane::host
