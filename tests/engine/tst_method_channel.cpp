#include "engine/engine.h"
#include "engine/failure.h"
#include "engine/method_channel.h"
#include "tests/support/run_task.h"

#include <QThread>
#include <QtTest>

using namespace dalvane::engine;
using dalvane::testing::runTask;

namespace {

const QString channelName = QStringLiteral("dalvane/test");

} // namespace

class TestMethodChannel : public QObject {
    Q_OBJECT

private slots:
    void init() { m_engine = std::make_unique<Engine>(); }
    void cleanup() { m_engine.reset(); }

    void replyValueArrivesOnTheUiThread() {
        const MethodChannel channel(channelName, m_engine->messenger());
        QThread* handlerThread = nullptr;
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
        for (int i = 0; i < 8; ++i) {
            calls.push_back([](const MethodChannel& channel, int i,
                               QList<std::int64_t>& arrived) -> QCoro::Task<> {
                const Value reply = co_await channel.invokeMethod("n", i);
                arrived << reply.toInt();
            }(channel, i, arrived));
        }
        QTRY_COMPARE(arrived.size(), 8);
        QCOMPARE(arrived, (QList<std::int64_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    }

    void handlerThatNeverAnswersDoesNotHangTheCaller() {
        const MethodChannel channel(channelName, m_engine->messenger());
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
            QMetaObject::invokeMethod(
                QThread::currentThread(), [result] { result.success("later"); },
                Qt::QueuedConnection);
        });
        QCOMPARE(runTask(channel.invokeMethod("deferred")), Value("later"));
    }

    void throwingHandlerIsAnsweredWithItsError() {
        const MethodChannel channel(channelName, m_engine->messenger());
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
            const MethodChannel channel(channelName, m_engine->messenger());
            channel.setMethodCallHandler(
                [](const MethodCall&, const MethodResult& result) { result.success(true); });
        }
        const MethodChannel caller(channelName, m_engine->messenger());
        QCOMPARE(runTask(caller.invokeMethod("still there")), Value(true));
    }

private:
    std::unique_ptr<Engine> m_engine;
};

QTEST_GUILESS_MAIN(TestMethodChannel)
#include "tst_method_channel.moc"
