#include "engine/task_queue.h"

#include <QAbstractEventDispatcher>
#include <QMetaObject>
#include <QScopeGuard>
#include <QThread>

namespace dalvane::engine {

namespace {

// The longest a run holds back its partner's tasks: a window that shows answers as a run goes still
// gets them every frame.
constexpr qint64 longestHoldMs = 16;

} // namespace

std::shared_ptr<TaskQueue> TaskQueue::create(QObject* context) {
    return std::shared_ptr<TaskQueue>(new TaskQueue(context));
}

TaskQueue::TaskQueue(QObject* context)
    : m_context(context) {}

void TaskQueue::holdWhileRunning(const std::shared_ptr<TaskQueue>& partner) {
    m_partner = partner;
}

void TaskQueue::post(Task task) {
    bool schedule = false;
    {
        const QMutexLocker lock(&m_mutex);
        m_tasks.push_back(std::move(task));
        schedule = !m_runPending && (m_holds == 0 || QThread::currentThread() != m_holdingThread);
        m_runPending = m_runPending || schedule;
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

void TaskQueue::hold() {
    const QMutexLocker lock(&m_mutex);
    ++m_holds;
    m_holdingThread = QThread::currentThread();
}

void TaskQueue::release() {
    {
        const QMutexLocker lock(&m_mutex);
        --m_holds;
    }
    wakeForWaiting(false);
}

void TaskQueue::wakeForWaiting(bool evenIfHeld) {
    bool schedule = false;
    {
        const QMutexLocker lock(&m_mutex);
        schedule = !m_tasks.empty() && !m_runPending && (evenIfHeld || m_holds == 0);
        m_runPending = m_runPending || schedule;
    }
    if (schedule) {
        scheduleRun();
    }
}

void TaskQueue::letPartnerGo() {
    if (const std::shared_ptr<TaskQueue> partner = m_partner.lock()) {
        partner->wakeForWaiting(true);
    }
    m_holding.start();
}

void TaskQueue::runWaiting() {
    watchNestedLoops();
    qsizetype waiting = 0;
    {
        const QMutexLocker lock(&m_mutex);
        m_runPending = false;
        waiting = qsizetype(m_tasks.size());
    }
    const std::shared_ptr<TaskQueue> partner = m_partner.lock();
    if (partner && m_running == 0) {
        partner->hold();
        m_holding.start();
    }
    // Released however the run ends; a run nested in a task's own loop leaves that to the outer
    // one.
    const auto released = qScopeGuard([&partner, outermost = m_running == 0] {
        if (partner && outermost) {
            partner->release();
        }
    });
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
        if (partner && m_holding.hasExpired(longestHoldMs)) {
            letPartnerGo();
        }
    }
}

// Connected on the context's thread, where its dispatcher is known to be running. A loop spun
// inside a task says so as it turns: as it is about to wait for events, or wakes to handle them
// without waiting (processEvents() called in a loop).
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

// Only a loop spun inside a task turns while the task runs: the tasks behind it, and the partner's,
// get their event now, as they would otherwise wait for the task that may be waiting for them.
void TaskQueue::loopTurns() {
    if (m_running == 0) {
        return;
    }
    letPartnerGo();
    wakeForWaiting(true);
}

} // namespace dalvane::engine
