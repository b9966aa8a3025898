#pragma once

#include <QMutex>
#include <QObject>
#include <QPointer>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace dalvane::engine {

// Runs tasks on the thread of one object, in the order they were posted, from any thread. One
// queued event runs every task waiting when it comes, so a burst of tasks costs that thread one
// wake-up rather than one per task. A run takes the tasks as they stand when it starts: a task
// posted meanwhile sends an event of its own, so the thread's other events are never held back for
// long, and nothing posted waits for anything but an event already on its way.
//
// A task that spins an event loop of its own still sees the tasks after it run: another event is
// sent for them as that loop turns (the thread's event dispatcher says so as it is about to wait,
// or to handle events without waiting), and only then, so that a run of tasks that spin no loop
// costs no event beyond its own.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    using Task = std::function<void()>;

    // Tasks posted once `context` is gone are dropped, as queued calls to it would be.
    static std::shared_ptr<TaskQueue> create(QObject* context);

    void post(Task task);
    // Posts `tasks` in their order, with no task of another thread between them, and wakes the
    // context's thread at most once for all of them.
    void post(std::vector<Task> tasks);

private:
    explicit TaskQueue(QObject* context);
    void scheduleRun();
    void runWaiting();
    void watchNestedLoops();
    // An event loop on the context's thread is about to wait, or to handle events.
    void loopTurns();

    QPointer<QObject> m_context;
    QMutex m_mutex;
    std::deque<Task> m_tasks;
    // Whether an event that will run the waiting tasks is on its way and has not started.
    bool m_runPending = false;
    // Touched only on the context's thread: how deep runs of this queue are nested there, and
    // whether its event dispatcher tells this queue as its loops turn.
    int m_running = 0;
    bool m_watching = false;
};

} // namespace dalvane::engine
