#pragma once

#include "engine/value.h"

#include <QByteArray>
#include <QString>
#include <exception>

namespace dalvane::engine {

// Base of every failure that crosses the channel. Each kind has exactly one text form, which is
// both text() and what(), so whoever shows "the failure's text" shows the same words.
class Failure : public std::exception {
public:
    explicit Failure(QString text)
        : m_text(std::move(text))
        , m_utf8(m_text.toUtf8()) {}

    const QString& text() const noexcept { return m_text; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_text;
    QByteArray m_utf8;
};

// The other side answered with an error: code, message and details as it sent them. Its text
// form is the plainest of them: the details when they are a text, else the message, else the code.
class ChannelError : public Failure {
public:
    ChannelError(QString code, QString message, Value details = {});

    const QString& code() const noexcept { return m_code; }
    const QString& message() const noexcept { return m_message; }
    const Value& details() const noexcept { return m_details; }

private:
    QString m_code;
    QString m_message;
    Value m_details;
};

// Nobody on the other side implements the method, or the channel has no handler at all.
class MissingImplementationError : public Failure {
public:
    MissingImplementationError(const QString& method, const QString& channel);
};

// Bytes that are not a well-formed message.
class CodecError : public Failure {
public:
    explicit CodecError(const QString& reason);
};

} // namespace dalvane::engine
