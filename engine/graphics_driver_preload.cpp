#include "engine/graphics_driver_preload.h"

#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace dalvane::engine {

GraphicsDriverPreload::GraphicsDriverPreload() {
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) {
        return;
    }
    // Making a context loads the driver; the context itself is not needed.
    m_thread.reset(QThread::create([] {
        QOpenGLContext context;
        context.create();
    }));
    m_thread->setObjectName(QStringLiteral("dalvane-driver-preload"));
    m_thread->start();
}

GraphicsDriverPreload::~GraphicsDriverPreload() {
    waitUntilLoaded();
}

void GraphicsDriverPreload::waitUntilLoaded() {
    if (m_thread) {
        m_thread->wait();
    }
}

} // namespace dalvane::engine
