#include "engine/task_queue.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QScopeGuard>

namespace dalvane::engine {

std::shared_ptr<TaskQueue> TaskQueue::create(QObject* context) {
    return std::shared_ptr<TaskQueue>(new TaskQueue(context));
}

TaskQueue::TaskQueue(QObject* context)
    : m_context(context) {}

void TaskQueue::post(Task task) {
    std::vector<Task> tasks;
    tasks.push_back(std::move(task));
    post(std::move(tasks));
}

void TaskQueue::post(std::vector<Task> tasks) {
    if (tasks.empty()) {
        return;
    }
    bool schedule = false;
    {
        const QMutexLocker lock(&m_mutex);
        for (Task& task : tasks) {
            m_tasks.push_back(std::move(task));
        }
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
    watchNestedLoops();
    qsizetype waiting = 0;
    {
        const QMutexLocker lock(&m_mutex);
        m_runPending = false;
        waiting = qsizetype(m_tasks.size());
    }
    // Popped one at a time: a run nested in a task's own event loop takes the tasks behind that
    // task, and this one goes on with whatever is left.
    for (; waiting > 0; --waiting) {
        Task task;
        {
            const QMutexLocker lock(&m_mutex);
            if (m_tasks.empty()) {
                return;
            }
            task = std::move(m_tasks.front());
            m_tasks.pop_front();
        }
        ++m_running;
        const auto ran = qScopeGuard([this] { --m_running; });
        task();
    }
}

// Connected on the context's thread, where its dispatcher is known to be running. Every event loop
// says so as it turns: as it is about to wait for events, or as it handles them without waiting
// (processEvents() called in a loop).
void TaskQueue::watchNestedLoops() {
    if (m_watching) {
        return;
    }
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    QObject* context = m_context.data();
    if (dispatcher == nullptr || context == nullptr) {
        return;
    }
    m_watching = true;
    const auto turning = [queue = weak_from_this()] {
        if (const std::shared_ptr<TaskQueue> alive = queue.lock()) {
            alive->loopTurns();
        }
    };
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, context, turning,
                     Qt::DirectConnection);
    QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, context, turning,
                     Qt::DirectConnection);
}

// Only a loop spun inside a task turns while the task runs: the tasks behind it get their event
// now, before that loop waits, as they would otherwise wait for the task that may be waiting for
// them.
void TaskQueue::loopTurns() {
    if (m_running == 0) {
        return;
    }
    bool schedule = false;
    {
        const QMutexLocker lock(&m_mutex);
        schedule = !m_tasks.empty() && !m_runPending;
        m_runPending = m_runPending || schedule;
    }
    if (schedule) {
        scheduleRun();
    }
}

} // namespace dalvane::engine
