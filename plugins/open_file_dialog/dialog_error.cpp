#include "plugins/open_file_dialog/dialog_error.h"

namespace dalvane::open_file_dialog {

DialogError::DialogError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

QString DialogError::message() const {
    return QString::fromStdString(what());
}

} // namespace dalvane::open_file_dialog
