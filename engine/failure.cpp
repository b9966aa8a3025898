#include "engine/failure.h"

namespace dalvane::engine {

namespace {
// What the other side said, in the plainest words it sent: its details when they are a text (a
// reason for a person), else its message, else its code.
QString channelErrorText(const QString& code, const QString& message, const Value& details) {
    if (details.isString() && !details.toString().isEmpty()) {
        return details.toString();
    }
    return message.isEmpty() ? code : message;
}
} // namespace

ChannelError::ChannelError(QString code, QString message, Value details)
    : Failure(channelErrorText(code, message, details))
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details)) {}

MissingImplementationError::MissingImplementationError(const QString& method,
                                                       const QString& channel)
    : Failure(QStringLiteral("MissingImplementationError(No implementation found for method %1 on "
                             "channel %2)")
                  .arg(method, channel)) {}

CodecError::CodecError(const QString& reason)
    : Failure(QStringLiteral("CodecError(%1)").arg(reason)) {}

} // namespace dalvane::engine
