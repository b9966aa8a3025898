#pragma once

#include "engine/task_queue.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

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

private:
    void deliver(const QString& channel, const QByteArray& message, const BinaryReply& reply);

    // Messages and handler changes, run on the platform thread in the order they were made: a
    // handler and the messages sent after it are ordered by the same queue.
    std::shared_ptr<TaskQueue> m_platformQueue;
    // Replies, run on this object's thread in the order they were given.
    std::shared_ptr<TaskQueue> m_callerQueue;
    // Only touched on the platform thread.
    QHash<QString, BinaryMessageHandler> m_handlers;
};

} // namespace dalvane::engine
