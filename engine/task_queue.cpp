#include "engine/task_queue.h"

#include <QMetaObject>

namespace dalvane::engine {

std::shared_ptr<TaskQueue> TaskQueue::create(QObject* context) {
    return std::shared_ptr<TaskQueue>(new TaskQueue(context));
}

TaskQueue::TaskQueue(QObject* context)
    : m_context(context) {}

void TaskQueue::post(Task task) {
    bool schedule = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_tasks.push_back(std::move(task));
        schedule = !m_runScheduled;
        m_runScheduled = true;
    }
    if (schedule) {
        scheduleRun();
    }
}

// The event holds the queue, so tasks posted just before it goes are still run; an event for an
// object that is gone is dropped with its tasks, as a queued call to it would be.
void TaskQueue::scheduleRun() {
    QMetaObject::invokeMethod(
        m_context, [queue = shared_from_this()] { queue->runWaiting(); }, Qt::QueuedConnection);
}

void TaskQueue::runWaiting() {
    qsizetype waiting = 0;
    {
        const QMutexLocker lock(&m_mutex);
        waiting = qsizetype(m_tasks.size());
    }
    for (; waiting > 0; --waiting) {
        Task task;
        {
            const QMutexLocker lock(&m_mutex);
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        task();
    }
    bool more = false;
    {
        const QMutexLocker lock(&m_mutex);
        more = !m_tasks.empty();
        m_runScheduled = more;
    }
    if (more) {
        scheduleRun();
    }
}

} // namespace dalvane::engine
