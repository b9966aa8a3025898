#pragma once

#include "engine/failure.h"

namespace dalvane::core {

// A failed operation of the UI side. Its text form is "Exception: " followed by its message.
class ServiceError : public engine::Failure {
public:
    enum class Cause {
        // The host answered with an error, or the answer could not be read.
        Failed,
        // Nothing answers the channel (yet): the host has not installed its handler.
        NoHandler,
    };

    // `reason` says why in a user's words; the message when empty.
    explicit ServiceError(QString message, QString reason = {}, Cause cause = Cause::Failed);
    const QString& message() const noexcept { return m_message; }
    const QString& reason() const noexcept { return m_reason; }
    Cause cause() const noexcept { return m_cause; }

private:
    QString m_message;
    QString m_reason;
    Cause m_cause;
};

// A reason as a sentence of its own, ending with its full stop: the system's words for an error
// ("Read-only file system") have none, and a reason is often followed by another.
QString asSentence(const QString& reason);

// A text that should hold a date and time but does not.
class DateFormatError : public engine::Failure {
public:
    explicit DateFormatError(const QString& text);
};

} // namespace dalvane::core
