#pragma once

#include "engine/binary_messenger.h"
#include "engine/standard_codec.h"
#include "engine/value.h"

#include <QString>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

namespace dalvane::engine {

// The answer to one method call. Copies share one answer: the first of success(), error() or
// notImplemented() sends it, a second one is a programming error (asserted in debug builds, ignored
// otherwise), and when the last copy goes away unanswered the caller gets an "UNANSWERED" error
// instead of waiting forever.
class MethodResult {
public:
    MethodResult(QString channel, QString method, BinaryMessenger::BinaryReply reply);

    void success(const Value& reply = {}) const;
    void error(const QString& code, const QString& message, const Value& details = {}) const;
    void notImplemented() const;

private:
    class State;
    std::shared_ptr<State> m_state;
};

// A named channel of method calls over a messenger, encoded with the standard codec.
class MethodChannel {
public:
    using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;

    MethodChannel(QString name, BinaryMessenger& messenger);

    const QString& name() const { return m_name; }
    BinaryMessenger& messenger() const { return *m_messenger; }

    // UI side: yields the reply value; throws ChannelError for an error answer,
    // MissingImplementationError for the not-implemented answer or a channel without a handler, and
    // CodecError for an answer that cannot be decoded.
    QCoro::Task<Value> invokeMethod(QString method, Value arguments = {}) const;

    // Host side: `handler` runs on the engine's platform thread for each call. The messenger keeps
    // it for the rest of its life, so the channel object may be dropped right after this.
    void setMethodCallHandler(MethodCallHandler handler) const;

private:
    QString m_name;
    BinaryMessenger* m_messenger;
};

} // namespace dalvane::engine
