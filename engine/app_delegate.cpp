/*
 * Destroying the delegate does not delete the window, which its QPointer only observes.
 */
#include "engine/app_delegate.h"

namespace dalvane::engine {

AppDelegate::~AppDelegate() = default;

} // namespace dalvane::engine
