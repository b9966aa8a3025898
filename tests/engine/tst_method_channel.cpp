/*
 * Sends calls through an engine's messenger to handlers that run on another thread, and checks the
 * values, errors, order and timing of what comes back. Most tests install a handler for one shared
 * channel name, invoke a method and let runTask wait for the reply; those about order or batches
 * collect the replies in a list while the test's event loop runs. The last two use the messenger's
 * raw bytes without a method channel. Handlers capture locals of the test by reference, so a test
 * has to wait for its replies before it returns.
 */
#include "engine/engine.h"
#include "engine/failure.h"
#include "engine/method_channel.h"
#include "tests/support/run_task.h"

#include <QThread>
#include <QtTest>
#include <atomic>

using namespace dalvane::engine;
using dalvane::testing::runTask;

namespace {

// One name serves the whole class, because handlers are looked up by channel name within a
// messenger and each test gets a messenger of its own.
const QString channelName = QStringLiteral("dalvane/test");

} // namespace

// A slot ending in _data fills the table of the slot with the same name, which then runs once for
// each row.
class TestMethodChannel : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so no handler or queued call carries
    // over from one to the next.
    void init() { m_engine = std::make_unique<Engine>(); }
    void cleanup() { m_engine.reset(); }

    void replyValueArrivesOnTheUiThread() {
        const MethodChannel channel(channelName, m_engine->messenger());
        QThread* handlerThread = nullptr;
        // The answer repeats the method name and the arguments, which shows that both reached the
        // handler intact. The thread is noted before the answer is given and read after it has
        // arrived.
        channel.setMethodCallHandler([&](const MethodCall& call, const MethodResult& result) {
            handlerThread = QThread::currentThread();
            result.success(ValueMap{{"echo", call.method}, {"args", call.arguments}});
        });
        const Value reply = runTask(channel.invokeMethod("ping", ValueMap{{"a", 1}}));
        QCOMPARE(reply, Value(ValueMap{{"echo", "ping"}, {"args", ValueMap{{"a", 1}}}}));
        QVERIFY(handlerThread != nullptr);
        QVERIFY(handlerThread != QThread::currentThread());
    }

    void errorAnswerCarriesCodeMessageDetails() {
        const MethodChannel channel(channelName, m_engine->messenger());
        channel.setMethodCallHandler([](const MethodCall&, const MethodResult& result) {
            // No details are given here, and the caller must then see a null value for them, not
            // an empty string or map.
            result.error("BAD_ARGS", "Missing filePath");
        });
        try {
            runTask(channel.invokeMethod("getMovAllMetadata", 5));
            QFAIL("expected a channel error");
        } catch (const ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("BAD_ARGS"));
            QCOMPARE(error.message(), QStringLiteral("Missing filePath"));
            QVERIFY(error.details().isNull());
        }
    }

    void missingImplementation_data() {
        QTest::addColumn<bool>("installHandler");
        QTest::newRow("handler answers not implemented") << true;
        QTest::newRow("no handler installed yet") << false;
    }
    // Both rows expect the same exception: the caller can't tell a handler that declines the
    // method from a channel without one.
    void missingImplementation() {
        QFETCH(bool, installHandler);
        const MethodChannel channel(channelName, m_engine->messenger());
        if (installHandler) {
            channel.setMethodCallHandler(
                [](const MethodCall&, const MethodResult& result) { result.notImplemented(); });
        }
        QVERIFY_THROWS_EXCEPTION(MissingImplementationError,
                                 runTask(channel.invokeMethod("anything")));
    }

    void callsBeforeTheHandlerAreNotImplementedAndLaterOnesAreServed() {
        const MethodChannel channel(channelName, m_engine->messenger());
        // The call goes out here, not when it is awaited. The handler exists by the time runTask
        // waits for this task, yet the call still fails, because calls and handler changes take
        // effect in the order they are made.
        auto early = channel.invokeMethod("early");
        channel.setMethodCallHandler(
            [](const MethodCall&, const MethodResult& result) { result.success("served"); });
        auto late = channel.invokeMethod("late");
        QVERIFY_THROWS_EXCEPTION(MissingImplementationError, runTask(std::move(early)));
        QCOMPARE(runTask(std::move(late)), Value("served"));
    }

    void answersArriveInCallOrder() {
        const MethodChannel channel(channelName, m_engine->messenger());
        channel.setMethodCallHandler([](const MethodCall& call, const MethodResult& result) {
            // Early calls take longest: order must come from the queue, not from timing.
            QThread::msleep(static_cast<unsigned long>(20 - call.arguments.toInt() * 2));
            result.success(call.arguments);
        });
        QList<std::int64_t> arrived;
        std::vector<QCoro::Task<>> calls;
        // The handler sleeps 20 - 2 * i milliseconds: 20 for the first call, 6 for the last.
        // Beyond i = 10 the difference would be negative and the cast would turn it into an
        // enormous sleep.
        for (int i = 0; i < 8; ++i) {
            // The coroutine takes parameters instead of captures: this lambda is a temporary that
            // is gone after the statement, while parameters live in the coroutine's frame until it
            // ends. The index goes by value, as the loop changes it.
            calls.push_back([](const MethodChannel& channel, int i,
                               QList<std::int64_t>& arrived) -> QCoro::Task<> {
                const Value reply = co_await channel.invokeMethod("n", i);
                arrived << reply.toInt();
            }(channel, i, arrived));
        }
        // Runs the event loop while it polls, which the replies need in order to be delivered to
        // this thread.
        QTRY_COMPARE(arrived.size(), 8);
        QCOMPARE(arrived, (QList<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void handlerThatNeverAnswersDoesNotHangTheCaller() {
        const MethodChannel channel(channelName, m_engine->messenger());
        // The handler returns without answering or copying the result, so no one is left who could
        // answer, and the caller gets an error in place of an endless wait.
        channel.setMethodCallHandler([](const MethodCall&, const MethodResult&) {});
        try {
            runTask(channel.invokeMethod("forgotten"));
            QFAIL("expected an error");
        } catch (const ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("UNANSWERED"));
        }
    }

    void handlerThatAnswersLaterFromAnotherPlaceIsWaitedFor() {
        const MethodChannel channel(channelName, m_engine->messenger());
        channel.setMethodCallHandler([](const MethodCall&, const MethodResult& result) {
            // The queued lambda holds a copy of the result, which keeps the call open after the
            // handler has returned. It runs on the thread that the QThread object lives in, which
            // need not be the thread that object manages.
            QMetaObject::invokeMethod(
                QThread::currentThread(), [result] { result.success("later"); },
                Qt::QueuedConnection);
        });
        QCOMPARE(runTask(channel.invokeMethod("deferred")), Value("later"));
    }

    void throwingHandlerIsAnsweredWithItsError() {
        const MethodChannel channel(channelName, m_engine->messenger());
        // The exception must not escape into the handler's thread. It becomes an error answer
        // whose message is the exception's what().
        channel.setMethodCallHandler(
            [](const MethodCall&, const MethodResult&) { throw std::runtime_error("boom"); });
        try {
            runTask(channel.invokeMethod("explode"));
            QFAIL("expected an error");
        } catch (const ChannelError& error) {
            QCOMPARE(error.code(), QStringLiteral("HANDLER_FAILED"));
            QCOMPARE(error.message(), QStringLiteral("boom"));
        }
    }

    void handlerOutlivesTheChannelObject() {
        {
            // The handler is kept by the messenger under the channel's name, not by this object. A
            // second channel of the same name therefore reaches it after this one is gone.
            const MethodChannel channel(channelName, m_engine->messenger());
            channel.setMethodCallHandler(
                [](const MethodCall&, const MethodResult& result) { result.success(true); });
        }
        const MethodChannel caller(channelName, m_engine->messenger());
        QCOMPARE(runTask(caller.invokeMethod("still there")), Value(true));
    }

    // Calls sent together are each handled on their own and in order, and their answers come back
    // together, in order: the first answer finds every call of its batch handled. An answer given
    // once the batch was handled still comes, after the others; so does the answer of a handler
    // that drops its call; and a batch opened inside another one of the same messenger is part of
    // it.
    void callsSentTogetherAreAnsweredTogether_data() {
        QTest::addColumn<QString>("last");
        QTest::newRow("all answered at once") << "at once";
        QTest::newRow("last answered later") << "later";
        QTest::newRow("last never answered") << "never";
        QTest::newRow("last in a nested batch") << "nested";
    }
    void callsSentTogetherAreAnsweredTogether() {
        QFETCH(QString, last);
        const MethodChannel channel(channelName, m_engine->messenger());
        // Atomic because the handler's thread counts up while the test's thread reads.
        std::atomic<int> handled{0};
        channel.setMethodCallHandler([&](const MethodCall& call, const MethodResult& result) {
            ++handled;
            // The nested row answers at once too; it differs only in how the call is sent. In the
            // "never" row neither branch is taken and the result is dropped.
            if (call.method != "last" || last == "at once" || last == "nested") {
                result.success(call.method);
            } else if (last == "later") {
                QMetaObject::invokeMethod(
                    QThread::currentThread(), [result] { result.success("last"); },
                    Qt::QueuedConnection);
            }
        });
        QStringList arrived;
        QList<int> handledOnArrival;
        // Captures are fine in this coroutine because the lambda is a named local that outlives
        // the calls. The method name is taken by value, since the argument is a temporary that is
        // gone once the coroutine first suspends.
        const auto call = [&](QString method) -> QCoro::Task<> {
            QString answer;
            try {
                answer = (co_await channel.invokeMethod(method)).toString();
            } catch (const ChannelError& error) {
                // An error leaves its code in the list, so each call adds one entry whether it
                // succeeds or fails.
                answer = error.code();
            }
            arrived << answer;
            // Notes how many calls had been handled when this answer came. For the first answer it
            // must already be 3.
            handledOnArrival << handled;
        };
        std::vector<QCoro::Task<>> calls;
        {
            // Calls made while this object lives are held back, and its destruction sends them.
            const BinaryMessenger::Batch together(m_engine->messenger());
            calls.push_back(call("first"));
            calls.push_back(call("second"));
            if (last == "nested") {
                // The end of the inner batch must not send anything, as the outer one is still
                // open. The check for zero handled calls below covers this.
                const BinaryMessenger::Batch inner(m_engine->messenger());
                calls.push_back(call("last"));
            } else {
                calls.push_back(call("last"));
            }
            // Gives the handler's thread time to run a call that was sent too early. Without the
            // pause the check could pass just because that thread had not started yet.
            QThread::msleep(20);
            QCOMPARE(handled.load(), 0);
        }
        QTRY_COMPARE(arrived.size(), 3);
        const QString lastAnswer = last == "never" ? QStringLiteral("UNANSWERED") : "last";
        QCOMPARE(arrived, (QStringList{"first", "second", lastAnswer}));
        QCOMPARE(handledOnArrival.first(), 3);
    }

    // Waiting in an event loop of its own for the rest of its batch is no deadlock: neither for a
    // handler on the platform thread, nor for the code that takes an answer.
    void waitingInALoopForTheRestOfTheBatchEnds_data() {
        QTest::addColumn<bool>("inHandler");
        QTest::newRow("handler waits for the next call") << true;
        QTest::newRow("first answer waits for the second") << false;
    }
    void waitingInALoopForTheRestOfTheBatchEnds() {
        QFETCH(bool, inHandler);
        BinaryMessenger& messenger = m_engine->messenger();
        std::atomic<bool> secondHandled{false};
        bool secondAnswered = false;
        bool waitedInTime = false;
        // Runs an event loop on the calling thread, asks the condition every millisecond and gives
        // up after five seconds. The return value tells whether the condition was met. Loop and
        // timers are locals, so it works from the handler's thread as well as from the test's.
        const auto waitFor = [](const std::function<bool()>& done) {
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                if (done()) {
                    loop.quit();
                }
            });
            poll.start(1);
            loop.exec();
            return done();
        };
        messenger.setMessageHandler(
            channelName, [&](const QByteArray& message, const BinaryMessenger::BinaryReply& reply) {
                if (message == "second") {
                    secondHandled = true;
                } else if (inHandler) {
                    // While the first message waits here, its own loop has to deliver the second
                    // one to this same handler. The first is answered only after that.
                    waitedInTime = waitFor([&] { return secondHandled.load(); });
                }
                reply(message);
            });
        QStringList answers;
        {
            const BinaryMessenger::Batch together(messenger);
            messenger.send(channelName, "first", [&](const QByteArray& reply) {
                if (!inHandler) {
                    // The same wait on the receiving side: the reply to "second" must be delivered
                    // inside the callback that is still taking the reply to "first".
                    waitedInTime = waitFor([&] { return secondAnswered; });
                }
                answers << QString::fromLatin1(reply);
            });
            messenger.send(channelName, "second", [&](const QByteArray& reply) {
                secondAnswered = true;
                answers << QString::fromLatin1(reply);
            });
        }
        // Longer than the five seconds after which the inner wait gives up, so a wait that was
        // never satisfied still ends first and is reported by the check below.
        QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 2, 10000);
        QVERIFY(waitedInTime);
        // The first answer is given, or taken, once the loop that waits for the second ends.
        QCOMPARE(answers, (QStringList{"second", "first"}));
    }

    // A batch gathers what its own thread sends: another thread's call goes to the handler at once.
    void anotherThreadsCallsAreNotHeldByABatch() {
        BinaryMessenger& messenger = m_engine->messenger();
        std::atomic<bool> otherHandled{false};
        messenger.setMessageHandler(
            channelName, [&](const QByteArray& message, const BinaryMessenger::BinaryReply& reply) {
                if (message == "other") {
                    otherHandled = true;
                }
                reply(message);
            });
        int answered = 0;
        bool handledWhileTheBatchWasOpen = false;
        {
            const BinaryMessenger::Batch together(messenger);
            messenger.send(channelName, "batched", [&](const QByteArray&) { ++answered; });
            // The second thread sends while this thread's batch is open, then waits up to five
            // seconds for the handler to see its message.
            std::unique_ptr<QThread> other(QThread::create([&] {
                messenger.send(channelName, "other", [&](const QByteArray&) { ++answered; });
                QDeadlineTimer deadline(5000);
                while (!otherHandled && !deadline.hasExpired()) {
                    QThread::msleep(1);
                }
            }));
            other->start();
            // Blocks this thread without running its event loop, so the message has to reach the
            // handler without this thread's help. The limit exceeds the other thread's own
            // deadline.
            QVERIFY(other->wait(10000));
            // Has to be read before the scope ends. Afterwards the batch has been sent, and the
            // flag would no longer show that the other call went ahead of it.
            handledWhileTheBatchWasOpen = otherHandled;
        }
        QVERIFY(handledWhileTheBatchWasOpen);
        // The held message must be answered as well, now that the end of the scope has sent it.
        QTRY_COMPARE(answered, 2);
    }

private:
    // Owns the messenger that the tests borrow by reference, so channels and batches must be gone
    // before cleanup destroys it.
    std::unique_ptr<Engine> m_engine;
};

// Provides an application object and event loop without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
