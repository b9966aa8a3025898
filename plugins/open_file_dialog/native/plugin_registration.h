#pragma once

#include "engine/plugin_registrar.h"

#include <QString>

namespace dalvane::open_file_dialog {

// The name under which the host registers this plugin with the engine.
inline const QString pluginName = QStringLiteral("OpenFileDialogPlugin");

// Registers the native half with the engine that `registrar` belongs to: from then on the
// application's open-file dialog is the desktop's (QtFileDialogBackend). Throws DialogError when
// the application is not a QApplication.
void registerWithRegistrar(const engine::PluginRegistrar& registrar);

} // namespace dalvane::open_file_dialog
