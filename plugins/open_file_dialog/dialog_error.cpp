/*
 * Hands the message to engine::Failure and reads it back through text(), keeping no copy.
 */
#include "plugins/open_file_dialog/dialog_error.h"

namespace dalvane::open_file_dialog {

DialogError::DialogError(const QString& message)
    : engine::Failure(message) {}

QString DialogError::message() const {
    return text();
}

} // namespace dalvane::open_file_dialog
