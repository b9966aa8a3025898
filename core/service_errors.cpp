#include "core/service_errors.h"

namespace dalvane::core {

ServiceError::ServiceError(QString message)
    : Failure(QStringLiteral("Exception: ") + message)
    , m_message(std::move(message)) {}

DateFormatError::DateFormatError(const QString& text)
    : Failure(QStringLiteral("FormatException: Invalid date format: ") + text) {}

} // namespace dalvane::core
