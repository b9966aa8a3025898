#include "engine/binary_messenger.h"

#include <atomic>
#include <memory>

namespace dalvane::engine {

namespace {

// Makes a reply one-shot and guarantees an answer: a handler that drops its reply without calling
// it answers "not implemented" rather than leaving the caller waiting forever.
class OneShotReply {
public:
    explicit OneShotReply(BinaryMessenger::BinaryReply deliver)
        : m_deliver(std::move(deliver)) {}
    OneShotReply(const OneShotReply&) = delete;
    OneShotReply& operator=(const OneShotReply&) = delete;
    ~OneShotReply() {
        if (!m_done.exchange(true)) {
            m_deliver({});
        }
    }

    void operator()(const QByteArray& reply) {
        if (m_done.exchange(true)) {
            Q_ASSERT_X(false, "BinaryReply", "a message was answered twice");
            return;
        }
        m_deliver(reply);
    }

private:
    BinaryMessenger::BinaryReply m_deliver;
    std::atomic<bool> m_done{false};
};

} // namespace

BinaryMessenger::BinaryMessenger(QObject* platformContext, QObject* parent)
    : QObject(parent)
    , m_platformQueue(TaskQueue::create(platformContext))
    , m_callerQueue(TaskQueue::create(this)) {}

void BinaryMessenger::setMessageHandler(const QString& channel, BinaryMessageHandler handler) {
    m_platformQueue->post(
        [this, channel, handler = std::move(handler)] { m_handlers.insert(channel, handler); });
}

void BinaryMessenger::send(const QString& channel, const QByteArray& message,
                           ReplyCallback onReply) {
    // Answers hop back to this object's thread; a reply that arrives after the messenger is gone is
    // dropped with it.
    auto toCaller = [callerQueue = m_callerQueue,
                     onReply = std::move(onReply)](const QByteArray& reply) {
        callerQueue->post([onReply, reply] { onReply(reply); });
    };
    auto reply = std::make_shared<OneShotReply>(std::move(toCaller));
    m_platformQueue->post([this, channel, message, reply]() {
        deliver(channel, message, [reply](const QByteArray& r) { (*reply)(r); });
    });
}

void BinaryMessenger::deliver(const QString& channel, const QByteArray& message,
                              const BinaryReply& reply) {
    const auto handler = m_handlers.constFind(channel);
    if (handler == m_handlers.constEnd()) {
        reply({});
        return;
    }
    (*handler)(message, reply);
}

} // namespace dalvane::engine
