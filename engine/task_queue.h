#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>

namespace dalvane::engine {

// Runs tasks on the thread of one object, in the order they were posted, from any thread. One
// queued event runs every task waiting when it comes, so a burst of tasks costs that thread a
// wake-up or two rather than one per task. A run takes the tasks as they stand when it starts:
// tasks posted meanwhile wait for the next event, so the thread's other events are never held back
// for long, and a task that spins an event loop of its own still sees the tasks after it run.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    using Task = std::function<void()>;

    // Tasks posted once `context` is gone are dropped, as queued calls to it would be.
    static std::shared_ptr<TaskQueue> create(QObject* context);

    void post(Task task);

private:
    explicit TaskQueue(QObject* context);
    void scheduleRun();
    void runWaiting();

    QPointer<QObject> m_context;
    QMutex m_mutex;
    std::deque<Task> m_tasks;
    // Whether an event that will run the waiting tasks is on its way and has not started.
    bool m_runPending = false;
};

} // namespace dalvane::engine
