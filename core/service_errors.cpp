/*
 * Composes the fixed text forms of failures and punctuates reasons for display.
 */
#include "core/service_errors.h"

namespace dalvane::core {

// The base copies `message` before it is moved; an empty reason then reads m_message, which is
// declared, and so initialised, ahead of m_reason.
ServiceError::ServiceError(QString message, QString reason, Cause cause)
    : Failure(QStringLiteral("Exception: ") + message)
    , m_message(std::move(message))
    , m_reason(reason.isEmpty() ? m_message : std::move(reason))
    , m_cause(cause) {}

DateFormatError::DateFormatError(const QString& text)
    : Failure(QStringLiteral("FormatException: Invalid date format: ") + text) {}

QString asSentence(const QString& reason) {
    QString sentence = reason.trimmed();
    // Blank input stays empty rather than becoming a lone full stop.
    if (sentence.isEmpty() || sentence.endsWith(u'.') || sentence.endsWith(u'!') ||
        sentence.endsWith(u'?')) {
        return sentence;
    }
    return sentence + u'.';
}

} // namespace dalvane::core
