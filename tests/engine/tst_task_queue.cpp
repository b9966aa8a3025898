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

    // A queue on a thread of its own that answers a queue on this one (and the other way round):
    // what a run posts to its partner arrives after the run, whole and in order, and a task that
    // waits in an event loop of its own for its partner's answer still gets it.
    void aRunHoldsBackItsPartnersTasksUnlessALoopOfItsOwnWaits_data() {
        QTest::addColumn<bool>("waitsInALoop");
        QTest::newRow("run ends") << false;
        QTest::newRow("task waits in a loop") << true;
    }
    void aRunHoldsBackItsPartnersTasksUnlessALoopOfItsOwnWaits() {
        QFETCH(bool, waitsInALoop);
        QThread worker;
        QObject workerContext;
        workerContext.moveToThread(&worker);
        worker.start();
        const auto cleanup = qScopeGuard([&] {
            worker.quit();
            worker.wait();
        });
        QObject here;
        const auto remote = TaskQueue::create(&workerContext);
        const auto local = TaskQueue::create(&here);
        remote->holdWhileRunning(local);
        local->holdWhileRunning(remote);

        QMutex mutex;
        QStringList ran;
        const auto note = [&](const QString& what) {
            const QMutexLocker lock(&mutex);
            ran << what;
        };
        if (!waitsInALoop) {
            remote->post([&] {
                for (int i = 0; i < 3; ++i) {
                    local->post([&, i] { note(QStringLiteral("answer %1").arg(i)); });
                }
                QThread::msleep(10);
                note(QStringLiteral("run ends"));
            });
            QTRY_COMPARE(ran.size(), 4);
            QCOMPARE(ran, (QStringList{"run ends", "answer 0", "answer 1", "answer 2"}));
            return;
        }
        local->post([&] {
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, [&] {
                note(QStringLiteral("gave up"));
                loop.quit();
            });
            remote->post([&] {
                local->post([&] {
                    note(QStringLiteral("answered"));
                    loop.quit();
                });
            });
            loop.exec();
            note(QStringLiteral("waited"));
        });
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran, (QStringList{"answered", "waited"}));
    }

    // What a third thread posts (a reader's answer) is not held back by a run that waits for it.
    void aRunHoldsBackOnlyWhatItsOwnThreadPosts() {
        QThread worker;
        QObject workerContext;
        workerContext.moveToThread(&worker);
        worker.start();
        const auto cleanup = qScopeGuard([&] {
            worker.quit();
            worker.wait();
        });
        QObject here;
        const auto remote = TaskQueue::create(&workerContext);
        const auto local = TaskQueue::create(&here);
        remote->holdWhileRunning(local);

        QMutex mutex;
        QStringList ran;
        remote->post([&] {
            std::unique_ptr<QThread> reader(QThread::create([&] {
                local->post([&] {
                    const QMutexLocker lock(&mutex);
                    ran << "answer from a reader";
                });
            }));
            reader->start();
            reader->wait();
            QDeadlineTimer deadline(5000);
            for (bool answered = false; !answered && !deadline.hasExpired(); QThread::msleep(1)) {
                const QMutexLocker lock(&mutex);
                answered = !ran.isEmpty();
            }
            const QMutexLocker lock(&mutex);
            ran << "run ends";
        });
        QTRY_COMPARE(ran.size(), 2);
        QCOMPARE(ran, (QStringList{"answer from a reader", "run ends"}));
    }
};

QTEST_GUILESS_MAIN(TestTaskQueue)
#include "tst_task_queue.moc"
