/*
 * Gives the registry interface's virtual destructor its one out-of-line definition.
 */
#include "engine/plugin_registrar.h"

namespace dalvane::engine {

PluginRegistry::~PluginRegistry() = default;

} // namespace dalvane::engine
