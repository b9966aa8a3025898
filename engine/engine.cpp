#include "engine/engine.h"

namespace dalvane::engine {

namespace {
Engine* runningEngine = nullptr;
} // namespace

Engine* Engine::instance() {
    return runningEngine;
}

Engine::Engine(QObject* parent)
    : QObject(parent)
    , m_platformContext(new QObject)
    , m_messenger(new BinaryMessenger(m_platformContext, this)) {
    m_platformThread.setObjectName(QStringLiteral("dalvane-platform"));
    m_platformContext->moveToThread(&m_platformThread);
    m_platformThread.start();
    runningEngine = this;
}

Engine::~Engine() {
    if (runningEngine == this) {
        runningEngine = nullptr;
    }
    // Stop the platform thread first: no handler may run once the messenger starts going away.
    // Handlers themselves live until here, which is the end of the process for the application.
    m_platformThread.quit();
    m_platformThread.wait();
    delete m_platformContext;
}

} // namespace dalvane::engine
