#pragma once

#include <QElapsedTimer>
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
// for long. A task that spins an event loop of its own still sees the tasks after it run: another
// event is sent for them as that loop turns, and only then, so that tasks that spin no loop cost no
// event beyond their run's.
//
// A queue may hold back the wake-ups of another one (its partner) while it runs tasks: tasks it
// posts to the partner meanwhile still join it in order, and the partner's thread is woken once for
// them, as the run ends (or a frame's time into it, or as a task's own event loop turns). Two
// threads that answer each other's tasks then hand over a run's worth at a time instead of one task
// at a time.
class TaskQueue : public std::enable_shared_from_this<TaskQueue> {
public:
    using Task = std::function<void()>;

    // Tasks posted once `context` is gone are dropped, as queued calls to it would be.
    static std::shared_ptr<TaskQueue> create(QObject* context);

    void post(Task task);

    // The queue whose wake-ups this one's runs hold back; set before the first task is posted.
    void holdWhileRunning(const std::shared_ptr<TaskQueue>& partner);

private:
    explicit TaskQueue(QObject* context);
    void scheduleRun();
    void runWaiting();
    void watchNestedLoops();
    // An event loop on the context's thread is about to wait, or to handle events.
    void loopTurns();
    // Wake-ups held back from this queue.
    void hold();
    void release();
    // Wakes this queue's thread for tasks that wait, if nothing else will.
    void wakeForWaiting(bool evenIfHeld);
    // Lets the partner's thread see what was posted to it so far.
    void letPartnerGo();

    QPointer<QObject> m_context;
    std::weak_ptr<TaskQueue> m_partner;
    QMutex m_mutex;
    std::deque<Task> m_tasks;
    // Whether an event that will run the waiting tasks is on its way and has not started.
    bool m_runPending = false;
    // How many runs of the partner hold back the wake-ups of what its thread posts here; what
    // other threads post (a reader's answer) wakes this queue's thread as always.
    int m_holds = 0;
    QThread* m_holdingThread = nullptr;
    // Touched only on the context's thread: how deep tasks of this queue are nested there, whether
    // its event dispatcher tells this queue as its loops turn, and since when the partner's tasks
    // have been held back.
    int m_running = 0;
    bool m_watching = false;
    QElapsedTimer m_holding;
};

} // namespace dalvane::engine
