#pragma once

#include "engine/failure.h"

#include <QString>

namespace dalvane::open_file_dialog {

// Every way the open-file dialog can fail reaches callers as this one type, a failure like every
// other one on the UI side.
class DialogError : public engine::Failure {
public:
    explicit DialogError(const QString& message);

    QString message() const;
};

} // namespace dalvane::open_file_dialog
