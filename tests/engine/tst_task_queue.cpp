#include "engine/task_queue.h"

#include <QScopeGuard>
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

    // A task waiting in an event loop of its own for another task sees it, wherever it comes from:
    // queued behind it before its run began, posted by the waiting task itself, posted from
    // another thread while the loop waits, posted into a loop that handles events without waiting
    // for them, or behind two loops nested in each other.
    void aTaskWaitingInAnEventLoopIsNeverLeftWaiting_data() {
        QTest::addColumn<QString>("source");
        QTest::newRow("queued before the run") << "queued";
        QTest::newRow("posted by the waiting task") << "itself";
        QTest::newRow("posted from another thread") << "thread";
        QTest::newRow("loop that does not wait") << "processEvents";
        QTest::newRow("two loops deep") << "nested";
    }
    void aTaskWaitingInAnEventLoopIsNeverLeftWaiting() {
        QFETCH(QString, source);
        QObject context;
        const auto queue = TaskQueue::create(&context);
        QStringList ran;
        bool answered = false;
        const auto answer = [&] {
            ran << "answer";
            answered = true;
        };
        // Spins a loop until the answer has run, or gives up after five seconds.
        const auto waitForAnswer = [&](bool waits) {
            QDeadlineTimer deadline(5000);
            if (!waits) {
                while (!answered && !deadline.hasExpired()) {
                    QCoreApplication::processEvents();
                }
                return;
            }
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (answered) {
                    loop.quit();
                }
            });
            poll.start(1);
            loop.exec();
        };
        std::unique_ptr<QThread> poster(QThread::create([&] {
            QThread::msleep(20);
            queue->post(answer);
        }));
        const auto joined = qScopeGuard([&] { poster->wait(); });
        queue->post([&] {
            if (source == "itself") {
                queue->post(answer);
            } else if (source == "thread") {
                poster->start();
            }
            waitForAnswer(source != "processEvents");
            ran << "waiter done";
        });
        if (source == "nested") {
            queue->post([&] {
                waitForAnswer(true);
                ran << "inner done";
            });
        }
        if (source == "queued" || source == "processEvents" || source == "nested") {
            queue->post(answer);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ran.contains("waiter done"), 10000);
        const QStringList expected = source == "nested"
                                         ? QStringList{"answer", "inner done", "waiter done"}
                                         : QStringList{"answer", "waiter done"};
        QCOMPARE(ran, expected);
    }

    // Tasks posted together run together, in order, with no task of another thread between them.
    void tasksPostedTogetherStayTogether() {
        QObject context;
        const auto queue = TaskQueue::create(&context);
        QList<int> ran;
        QMutex mutex;
        constexpr int rounds = 500;
        std::unique_ptr<QThread> single(QThread::create([&] {
            for (int i = 0; i < rounds; ++i) {
                queue->post([&] {
                    const QMutexLocker lock(&mutex);
                    ran << -1;
                });
            }
        }));
        single->start();
        for (int i = 0; i < rounds; ++i) {
            std::vector<TaskQueue::Task> together;
            for (int j = 0; j < 3; ++j) {
                together.emplace_back([&, j] {
                    const QMutexLocker lock(&mutex);
                    ran << j;
                });
            }
            queue->post(std::move(together));
        }
        QVERIFY(single->wait(10000));
        QTRY_COMPARE(ran.size(), rounds * 4);
        QList<int> withoutSingles;
        for (qsizetype i = 0; i < ran.size(); ++i) {
            if (ran[i] != -1) {
                QCOMPARE(ran[i], int(withoutSingles.size() % 3));
                if (ran[i] > 0) {
                    QCOMPARE(ran[i - 1], ran[i] - 1);
                }
                withoutSingles << ran[i];
            }
        }
    }

    // Two queues that answer each other across threads, as a messenger's are: a task waiting in a
    // loop of its own for the answer to what it posted gets it, and so do answers to a burst.
    void answersFromAnotherThreadReachATaskThatWaits() {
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
        QStringList ran;
        local->post([&] {
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, [&] {
                ran << "gave up";
                loop.quit();
            });
            for (int i = 0; i < 3; ++i) {
                remote->post([&, i] {
                    local->post([&, i] {
                        ran << QStringLiteral("answer %1").arg(i);
                        if (i == 2) {
                            loop.quit();
                        }
                    });
                });
            }
            loop.exec();
            ran << "waited";
        });
        QTRY_COMPARE(ran.size(), 4);
        QCOMPARE(ran, (QStringList{"answer 0", "answer 1", "answer 2", "waited"}));
    }
};

QTEST_GUILESS_MAIN(TestTaskQueue)
#include "tst_task_queue.moc"
