#pragma once

#include <QString>
#include <stdexcept>

namespace dalvane::kit {

// The main interface file cannot be read, or names what the program does not have.
class InterfaceError : public std::runtime_error {
public:
    explicit InterfaceError(const QString& message)
        : std::runtime_error(message.toStdString()) {}
};

} // namespace dalvane::kit
