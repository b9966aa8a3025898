#pragma once

#include "engine/task_queue.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace dalvane::engine {

// Carries raw messages between the UI (the main thread) and the host handlers (the engine's
// platform thread). Handlers run on the platform thread one message at a time, in arrival order;
// every reply is delivered back on the thread the messenger lives on, so answers arrive in call
// order.
class BinaryMessenger : public QObject {
    Q_OBJECT

public:
    // Answers one message. Callable from any thread, once; an empty reply means "not implemented".
    using BinaryReply = std::function<void(const QByteArray& reply)>;
    using BinaryMessageHandler = std::function<void(const QByteArray& message, BinaryReply reply)>;
    using ReplyCallback = std::function<void(const QByteArray& reply)>;

    // `platformContext` is an object living on the platform thread; handlers run in its thread.
    BinaryMessenger(QObject* platformContext, QObject* parent = nullptr);

    // Installs the handler of `channel`; the messenger keeps it until it is destroyed. Takes effect
    // for every message sent after this call.
    void setMessageHandler(const QString& channel, BinaryMessageHandler handler);

    // Sends `message` on `channel`; `onReply` runs later on this messenger's thread with the reply,
    // an empty one when no handler is installed or the handler does not implement the message.
    void send(const QString& channel, const QByteArray& message, ReplyCallback onReply);

    // The messages this messenger is given on one thread while a Batch of it lives there go to the
    // platform thread together when it ends, and the replies given to them while they are handled
    // come back together once the last one is: a round trip of several messages then wakes each
    // thread once. Each message is still handled on its own, in the order sent, and every reply
    // still comes, in the order given; a reply given after its batch was handled (from another
    // thread, say) comes back on its own, and no reply waits for anything but its own batch.
    // Batches of one messenger nested on one thread are one batch. A Batch lives in one scope and
    // never across a suspension: it ends before the thread returns to its event loop.
    class Batch {
    public:
        explicit Batch(BinaryMessenger& messenger);
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;
        ~Batch();

    private:
        struct Message {
            QString channel;
            QByteArray message;
            ReplyCallback onReply;
        };
        friend class BinaryMessenger;

        BinaryMessenger& m_messenger;
        // The batch opened before this one on this thread, of any messenger.
        Batch* m_outer;
        // Whether an outer batch of the same messenger takes this one's messages.
        bool m_joined;
        std::vector<Message> m_messages;
    };

private:
    void deliver(const QString& channel, const QByteArray& message, const BinaryReply& reply);
    void sendTogether(std::vector<Batch::Message> messages);

    // Messages and handler changes, run on the platform thread in the order they were made: a
    // handler and the messages sent after it are ordered by the same queue.
    std::shared_ptr<TaskQueue> m_platformQueue;
    // Replies, run on this object's thread in the order they were given.
    std::shared_ptr<TaskQueue> m_callerQueue;
    // Only touched on the platform thread.
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace dalvane::engine
