#include "engine/app_delegate.h"

namespace dalvane::engine {

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching(const kit::Notification& /*notification*/) {
    emit launched();
}

} // namespace dalvane::engine
