#pragma once

#include <QString>
#include <stdexcept>

namespace dalvane::open_file_dialog {

// Every way the open-file dialog can fail reaches callers as this one type.
class DialogError : public std::runtime_error {
public:
    explicit DialogError(const QString& message);

    QString message() const;
};

} // namespace dalvane::open_file_dialog
