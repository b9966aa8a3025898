#include "engine/method_channel.h"

#include "engine/failure.h"

#include <atomic>
#include <coroutine>

namespace dalvane::engine {

class MethodResult::State {
public:
    State(QString channel, QString method, BinaryMessenger::BinaryReply reply)
        : m_channel(std::move(channel))
        , m_method(std::move(method))
        , m_reply(std::move(reply)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State() {
        if (!m_answered.exchange(true)) {
            m_reply(StandardCodec::encodeError(
                QStringLiteral("UNANSWERED"),
                QStringLiteral("The handler of %1 on %2 returned without answering")
                    .arg(m_method, m_channel),
                {}));
        }
    }

    void answer(const QByteArray& envelope) {
        if (m_answered.exchange(true)) {
            Q_ASSERT_X(false, "MethodResult", "a method call was answered twice");
            return;
        }
        m_reply(envelope);
    }

private:
    QString m_channel;
    QString m_method;
    BinaryMessenger::BinaryReply m_reply;
    std::atomic<bool> m_answered{false};
};

MethodResult::MethodResult(QString channel, QString method, BinaryMessenger::BinaryReply reply)
    : m_state(std::make_shared<State>(std::move(channel), std::move(method), std::move(reply))) {}

void MethodResult::success(const Value& reply) const {
    m_state->answer(StandardCodec::encodeSuccess(reply));
}

void MethodResult::error(const QString& code, const QString& message, const Value& details) const {
    m_state->answer(StandardCodec::encodeError(code, message, details));
}

void MethodResult::notImplemented() const {
    m_state->answer(StandardCodec::encodeNotImplemented());
}

namespace {

// Suspends a coroutine until the messenger delivers the reply on the caller's thread. The await_*
// names are the ones the language looks for.
// NOLINTBEGIN(readability-identifier-naming)
class ReplyAwaiter {
public:
    ReplyAwaiter(BinaryMessenger& messenger, QString channel, QByteArray message)
        : m_messenger(messenger)
        , m_channel(std::move(channel))
        , m_message(std::move(message)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> caller) {
        m_messenger.send(m_channel, m_message, [this, caller](const QByteArray& reply) {
            m_reply = reply;
            caller.resume();
        });
    }
    QByteArray await_resume() { return std::move(m_reply); }

private:
    BinaryMessenger& m_messenger;
    QString m_channel;
    QByteArray m_message;
    QByteArray m_reply;
};
// NOLINTEND(readability-identifier-naming)

} // namespace

MethodChannel::MethodChannel(QString name, BinaryMessenger& messenger)
    : m_name(std::move(name))
    , m_messenger(&messenger) {}

QCoro::Task<Value> MethodChannel::invokeMethod(QString method, Value arguments) const {
    // Everything the coroutine needs after its first suspension is a local: the caller's objects
    // and this channel may be gone by then. The message is built in a statement of its own because
    // GCC 12 mishandles temporaries inside a co_await expression.
    const QString channel = m_name;
    const QByteArray message = StandardCodec::encodeMethodCall({method, std::move(arguments)});
    ReplyAwaiter awaiter(*m_messenger, channel, message);
    const QByteArray reply = co_await awaiter;
    co_return StandardCodec::decodeEnvelope(reply, method, channel);
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const {
    m_messenger->setMessageHandler(
        m_name, [channel = m_name, handler = std::move(handler)](
                    const QByteArray& message, const BinaryMessenger::BinaryReply& reply) {
            MethodCall call;
            try {
                call = StandardCodec::decodeMethodCall(message);
            } catch (const CodecError& error) {
                reply(StandardCodec::encodeError(QStringLiteral("BAD_MESSAGE"), error.text(), {}));
                return;
            }
            const MethodResult result(channel, call.method, reply);
            try {
                handler(call, result);
            } catch (const std::exception& error) {
                // Nothing a handler throws may reach the event loop; the caller hears about it.
                result.error(QStringLiteral("HANDLER_FAILED"), QString::fromUtf8(error.what()), {});
            }
        });
}

} // namespace dalvane::engine
