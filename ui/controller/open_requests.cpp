/*
 * Filters the application object's events, gathers the paths of file-open requests in m_pending,
 * and empties them into the handler from a queued call once control is back in the event loop.
 */
#include "ui/controller/open_requests.h"

#include <QCoreApplication>
#include <QFileOpenEvent>

namespace dalvane::ui {

OpenRequests::OpenRequests(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler)) {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->installEventFilter(this);
    }
}

bool OpenRequests::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FileOpen || watched != QCoreApplication::instance()) {
        return QObject::eventFilter(watched, event);
    }
    if (m_pending.isEmpty()) {
        // Queued behind the requests already posted with this one.
        QMetaObject::invokeMethod(this, "handOn", Qt::QueuedConnection);
    }
    m_pending.append(static_cast<QFileOpenEvent*>(event)->file());
    return true;
}

void OpenRequests::handOn() {
    // Emptied before the handler runs, so a request that arrives while it works finds no pending
    // paths and queues its own call.
    const QStringList paths = std::exchange(m_pending, {});
    m_handler(paths);
}

} // namespace dalvane::ui
