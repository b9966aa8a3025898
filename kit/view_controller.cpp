/*
 * Defines the abstract controller's virtual destructor, which adds no cleanup.
 */
#include "kit/view_controller.h"

namespace dalvane::kit {

ViewController::~ViewController() = default;

} // namespace dalvane::kit
