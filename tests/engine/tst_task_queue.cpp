#include "engine/task_queue.h"

#include <QThread>
#include <QtTest>

using dalvane::engine::TaskQueue;

class TestTaskQueue : public QObject {
    Q_OBJECT

private slots:
    // Posted from another thread in bursts of every size, tasks run on the context's thread, each
    // once, in the order they were posted.
    void tasksRunOnTheContextsThreadInPostOrder() {
        QObject context;
        const auto queue = TaskQueue::create(&context);
        QList<int> ran;
        bool onContextThread = true;
        constexpr int count = 5000;
        std::unique_ptr<QThread> poster(QThread::create([&] {
            for (int i = 0; i < count; ++i) {
                queue->post([&, i] {
                    onContextThread =
                        onContextThread && QThread::currentThread() == context.thread();
                    ran << i;
                });
                if (i % 97 == 0) {
                    QThread::yieldCurrentThread();
                }
            }
        }));
        poster->start();
        QVERIFY(poster->wait(10000));
        QTRY_COMPARE(ran.size(), count);
        QVERIFY(onContextThread);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(ran[i], i);
        }
    }

    // A task posted by a running task waits for the next event, so events queued meanwhile on the
    // thread are not held back behind an endless stream of tasks.
    void tasksPostedWhileRunningComeAfterOtherEvents() {
        QObject context;
        const auto queue = TaskQueue::create(&context);
        QStringList ran;
        queue->post([&] {
            ran << "first";
            QMetaObject::invokeMethod(
                &context, [&] { ran << "other event"; }, Qt::QueuedConnection);
            queue->post([&] { ran << "posted while running"; });
        });
        QTRY_COMPARE(ran.size(), 3);
        QCOMPARE(ran, (QStringList{"first", "other event", "posted while running"}));
    }

    // Replies run as tasks, and code that waits for one in an event loop of its own (a test, a
    // dialog) must still see the ones queued behind the task it runs in.
    void aTaskWaitingInAnEventLoopSeesTheTasksQueuedAfterIt() {
        QObject context;
        const auto queue = TaskQueue::create(&context);
        QStringList ran;
        QEventLoop* waiting = nullptr;
        queue->post([&] {
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, [&] {
                ran << "gave up";
                loop.quit();
            });
            waiting = &loop;
            loop.exec();
            waiting = nullptr;
            ran << "first done";
        });
        queue->post([&] {
            ran << "second";
            if (waiting != nullptr) {
                waiting->quit();
            }
        });
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran, (QStringList{"second", "first done"}));
    }
};

QTEST_GUILESS_MAIN(TestTaskQueue)
#include "tst_task_queue.moc"
