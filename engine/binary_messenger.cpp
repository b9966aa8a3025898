#include "engine/binary_messenger.h"

#include <QMutex>
#include <atomic>
#include <memory>
#include <utility>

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

// The replies of one batch's messages: held while its messages are handled, then sent back as one
// post, each still a task of its own. A reply given once the group is closed is sent at once, after
// those held.
class ReplyGroup {
public:
    explicit ReplyGroup(std::shared_ptr<TaskQueue> callerQueue)
        : m_callerQueue(std::move(callerQueue)) {}

    void post(TaskQueue::Task reply) {
        const QMutexLocker lock(&m_mutex);
        if (m_open) {
            m_held.push_back(std::move(reply));
            return;
        }
        m_callerQueue->post(std::move(reply));
    }

    // Posted under the lock, so that a reply given meanwhile on another thread comes after them.
    void close() {
        const QMutexLocker lock(&m_mutex);
        m_open = false;
        m_callerQueue->post(std::exchange(m_held, {}));
    }

private:
    QMutex m_mutex;
    bool m_open = true;
    std::vector<TaskQueue::Task> m_held;
    std::shared_ptr<TaskQueue> m_callerQueue;
};

// The batches open on this thread, innermost first through their outer ones.
thread_local BinaryMessenger::Batch* openBatches = nullptr;

} // namespace

BinaryMessenger::Batch::Batch(BinaryMessenger& messenger)
    : m_messenger(messenger)
    , m_outer(openBatches)
    , m_joined(false) {
    for (const Batch* outer = m_outer; outer != nullptr; outer = outer->m_outer) {
        m_joined = m_joined || &outer->m_messenger == &m_messenger;
    }
    openBatches = this;
}

BinaryMessenger::Batch::~Batch() {
    Q_ASSERT_X(openBatches == this, "BinaryMessenger::Batch", "batches ended out of order");
    openBatches = m_outer;
    if (!m_messages.empty()) {
        m_messenger.sendTogether(std::move(m_messages));
    }
}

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
    for (Batch* batch = openBatches; batch != nullptr; batch = batch->m_outer) {
        if (&batch->m_messenger == this && !batch->m_joined) {
            batch->m_messages.push_back({channel, message, std::move(onReply)});
            return;
        }
    }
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

// One post for the batch: its messages, each handled as a task of its own, then the closing of its
// replies' group, which runs once every message of the batch was handled, in a loop of a handler's
// own too.
void BinaryMessenger::sendTogether(std::vector<Batch::Message> messages) {
    auto group = std::make_shared<ReplyGroup>(m_callerQueue);
    std::vector<TaskQueue::Task> tasks;
    tasks.reserve(messages.size() + 1);
    for (Batch::Message& sent : messages) {
        auto toCaller = [group, onReply = std::move(sent.onReply)](const QByteArray& reply) {
            group->post([onReply, reply] { onReply(reply); });
        };
        auto reply = std::make_shared<OneShotReply>(std::move(toCaller));
        tasks.emplace_back(
            [this, channel = std::move(sent.channel), message = std::move(sent.message), reply] {
                deliver(channel, message, [reply](const QByteArray& r) { (*reply)(r); });
            });
    }
    tasks.emplace_back([group] { group->close(); });
    m_platformQueue->post(std::move(tasks));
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
