/*
 * Gives delegates a launch handler that does nothing, so a subclass overrides just what it needs.
 */
#include "kit/application_delegate.h"

namespace dalvane::kit {

ApplicationDelegate::~ApplicationDelegate() = default;

void ApplicationDelegate::applicationDidFinishLaunching(const Notification& /*notification*/) {}

bool ApplicationDelegate::applicationShouldTerminateAfterLastWindowClosed() {
    return false;
}

} // namespace dalvane::kit
