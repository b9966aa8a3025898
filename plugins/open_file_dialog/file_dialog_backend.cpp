/*
 * Anchors the interface's virtual destructor in a single translation unit.
 */
#include "plugins/open_file_dialog/file_dialog_backend.h"

namespace dalvane::open_file_dialog {

FileDialogBackend::~FileDialogBackend() = default;

} // namespace dalvane::open_file_dialog
