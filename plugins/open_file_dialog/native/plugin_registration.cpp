#include "plugins/open_file_dialog/native/plugin_registration.h"

#include "plugins/open_file_dialog/native/qt_file_dialog_backend.h"

namespace dalvane::open_file_dialog {

// The dialog runs in the same process as the UI, so it needs none of the registrar's channels.
void registerWithRegistrar(const engine::PluginRegistrar& /*registrar*/) {
    QtFileDialogBackend::registerNative();
}

} // namespace dalvane::open_file_dialog
