#pragma once

#include "engine/binary_messenger.h"

#include <QObject>
#include <QThread>

namespace dalvane::engine {

// The engine's runtime: the platform thread on which host handlers run, and the messenger that
// carries channel messages between that thread and the UI thread the engine was created on.
class Engine : public QObject {
    Q_OBJECT

public:
    explicit Engine(QObject* parent = nullptr);
    ~Engine() override;

    BinaryMessenger& messenger() { return *m_messenger; }

    // The engine the UI side talks through: the one most recently brought up and still running.
    // nullptr before any engine exists.
    static Engine* instance();

private:
    QThread m_platformThread;
    QObject* m_platformContext;
    BinaryMessenger* m_messenger;
};

} // namespace dalvane::engine
