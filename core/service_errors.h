#pragma once

#include "engine/failure.h"

namespace dalvane::core {

// A failed operation of the UI side. Its text form is "Exception: " followed by its message.
class ServiceError : public engine::Failure {
public:
    explicit ServiceError(QString message);
    const QString& message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A text that should hold a date and time but does not.
class DateFormatError : public engine::Failure {
public:
    explicit DateFormatError(const QString& text);
};

} // namespace dalvane::core
