#pragma once

#include <QMutex>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>

namespace dalvane::engine {

// Runs tasks on the thread of one object, in the order they were posted, from any thread. One
// queued event runs every task waiting when it comes, so a burst of tasks wakes that thread once
// rather than once per task. A burst is taken as it stands when its event comes: tasks posted
// meanwhile get the next event, and the thread's other events are never held back for long.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    using Task = std::function<void()>;

    static std::shared_ptr<TaskQueue> create(QObject* context);

    void post(Task task);

private:
    explicit TaskQueue(QObject* context);
    void scheduleRun();
    void runWaiting();

    QObject* m_context;
    QMutex m_mutex;
    std::deque<Task> m_tasks;
    // Whether an event that will run the waiting tasks is on its way.
    bool m_runScheduled = false;
};

} // namespace dalvane::engine
