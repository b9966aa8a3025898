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
        schedule = !m_runPending;
        m_runPending = true;
    }
    if (schedule) {
        scheduleRun();
    }
}

// The event holds the queue, so tasks posted just before the queue's owner lets go are still run.
void TaskQueue::scheduleRun() {
    if (QObject* context = m_context.data()) {
        QMetaObject::invokeMethod(
            context, [queue = shared_from_this()] { queue->runWaiting(); }, Qt::QueuedConnection);
    }
}

void TaskQueue::runWaiting() {
    qsizetype waiting = 0;
    {
        const QMutexLocker lock(&m_mutex);
        m_runPending = false;
        waiting = qsizetype(m_tasks.size());
    }
    // Popped one at a time, with an event on its way while tasks are left behind the one running:
    // should that task spin an event loop of its own, the tasks after it still run in it.
    for (; waiting > 0; --waiting) {
        Task task;
        bool schedule = false;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_tasks.empty()) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
            schedule = !m_tasks.empty() && !m_runPending;
            m_runPending = m_runPending || schedule;
        }
        if (schedule) {
            scheduleRun();
        }
        task();
    }
}

} // namespace dalvane::engine
