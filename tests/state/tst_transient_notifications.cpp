/*
 * Exercises a queue that shows one notification at a time and takes each through Entering, Shown
 * and Leaving, with Hidden once nothing is waiting. show() starts or queues a request and
 * dismiss() cuts a shown one short. Entering is signalled during show(), while later phases arrive
 * over time, so the tests wait in an event loop through QSignalSpy::wait() or the QTRY macros.
 * Timeline records the phase changes for checks on order and timing.
 */
#include "state/transient_notifications.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using dalvane::state::TransientNotifications;
using Phase = TransientNotifications::Phase;
using namespace std::chrono_literals;

namespace {

struct Step {
    Phase phase;
    QString title;
    qint64 atMs;
};

// Every phase change with the notification it belongs to and when it happened.
class Timeline {
public:
    // Has to be built before the first show(), because the first Entering is signalled inside that
    // call.
    explicit Timeline(TransientNotifications& notifications) {
        m_clock.start();
        // With m_context as the receiver, the connection ends when the Timeline is destroyed, so
        // the captured this is not used afterwards. The title is read while the signal is being
        // delivered, before the next notification can replace it.
        QObject::connect(&notifications, &TransientNotifications::phaseChanged, &m_context,
                         [this, &notifications](Phase phase) {
                             m_steps.append({phase, notifications.title(), m_clock.elapsed()});
                         });
    }

    const QList<Step>& steps() const { return m_steps; }

    QStringList titlesEntering() const {
        QStringList titles;
        for (const Step& step : m_steps) {
            if (step.phase == Phase::Entering) {
                titles.append(step.title);
            }
        }
        return titles;
    }

    QList<Phase> phases() const {
        QList<Phase> result;
        for (const Step& step : m_steps) {
            result.append(step.phase);
        }
        return result;
    }

private:
    QObject m_context;
    QElapsedTimer m_clock;
    QList<Step> m_steps;
};

// The middle value counts from the start of Entering, so a notification is fully shown for about
// 80 − 30 = 50 ms and gone after about 110 ms.
constexpr TransientNotifications::Durations fast{30ms, 80ms, 30ms};

} // namespace

class TransientNotificationsTest : public QObject {
    Q_OBJECT

private slots:
    void showReturnsAtOnceAndReportsEachRequest() {
        TransientNotifications notifications; // the application's own 1 s / 3 s / 1 s
        QSignalSpy requested(&notifications, &TransientNotifications::requested);

        notifications.show(QStringLiteral("Limit"), QStringLiteral("You can select up to 10"));
        notifications.show(QStringLiteral("Error"), QStringLiteral("Failed"));

        QCOMPARE(requested.count(), 2);
        QCOMPARE(requested.at(0), (QVariantList{"Limit", "You can select up to 10"}));
        QCOMPARE(requested.at(1), (QVariantList{"Error", "Failed"}));
        QCOMPARE(notifications.phase(), Phase::Entering);
        QCOMPARE(notifications.title(), QStringLiteral("Limit"));
        QCOMPARE(notifications.message(), QStringLiteral("You can select up to 10"));
        // Only waiting requests count; the one on display does not, so two requests leave one
        // pending.
        QCOMPARE(notifications.pending(), 1);
        QCOMPARE(notifications.enterDurationMs(), 1000);
        QCOMPARE(notifications.leaveDurationMs(), 1000);
    }

    void showsOneAtATimeInRequestOrder() {
        TransientNotifications notifications(fast);
        const Timeline timeline(notifications);

        QSignalSpy phaseChanges(&notifications, &TransientNotifications::phaseChanged);
        notifications.show(QStringLiteral("A"), QStringLiteral("first"));
        notifications.show(QStringLiteral("B"), QStringLiteral("second"));
        // The Entering signal has already been recorded, so the spy is emptied to make wait()
        // stand for the next change, which is Shown.
        phaseChanges.clear();
        QVERIFY(phaseChanges.wait());
        QCOMPARE(notifications.phase(), Phase::Shown);
        // Requested while A is on display: C joins B in the queue and A's title stays.
        notifications.show(QStringLiteral("C"), QStringLiteral("third"));
        QCOMPARE(notifications.title(), QStringLiteral("A"));
        QCOMPARE(notifications.pending(), 2);

        // Three notifications with three phases each and one final Hidden make 3 × 3 + 1 = 10
        // changes. Hidden comes only once, since a waiting notification enters straight after the
        // previous one has left.
        QTRY_COMPARE_WITH_TIMEOUT(timeline.phases().size(), 10, 5000);
        QCOMPARE(timeline.titlesEntering(), (QStringList{"A", "B", "C"}));
        const QList<Phase> cycle{Phase::Entering, Phase::Shown, Phase::Leaving};
        QCOMPARE(timeline.phases(), cycle + cycle + cycle + QList<Phase>{Phase::Hidden});
        QCOMPARE(notifications.pending(), 0);
        QCOMPARE(notifications.title(), QString());
    }

    // Leaving starts a fixed time after the notification began to slide in, not after it was
    // fully shown. The durations are far enough apart to tell the two apart on a busy machine.
    void followsTheTimingModel() {
        TransientNotifications notifications({300ms, 400ms, 100ms});
        const Timeline timeline(notifications);

        notifications.show(QStringLiteral("A"), QStringLiteral("timed"));
        QTRY_COMPARE_WITH_TIMEOUT(notifications.phase(), Phase::Hidden, 5000);

        const QList<Step>& steps = timeline.steps();
        // A single notification passes through Entering, Shown, Leaving and Hidden, which are the
        // indexes 0 to 3 below.
        QCOMPARE(steps.size(), 4);
        // The recorded times count from the Timeline's construction, so they are made relative to
        // Entering here.
        const qint64 began = steps.at(0).atMs;
        const qint64 shown = steps.at(1).atMs - began;
        const qint64 leaving = steps.at(2).atMs - began;
        const qint64 hidden = steps.at(3).atMs - steps.at(2).atMs;
        QVERIFY2(shown >= 300, QByteArray::number(shown));
        // Leaving is due at 400 ms. Counted from Shown instead it would come at 300 + 400 = 700 ms
        // or later, which the upper bound of 650 rules out.
        QVERIFY2(leaving >= 400 && leaving < 650, QByteArray::number(leaving));
        QVERIFY2(hidden >= 100, QByteArray::number(hidden));
    }

    void dismissIsHonouredOnlyWhenFullyShown() {
        // QTRY_COMPARE gives up after 5 s by default, so with 10 s until A leaves by itself, B can
        // only appear in time if dismiss() worked.
        TransientNotifications notifications({30ms, 10s, 30ms});
        const Timeline timeline(notifications);
        QSignalSpy phaseChanges(&notifications, &TransientNotifications::phaseChanged);
        notifications.show(QStringLiteral("A"), QStringLiteral("swipe me"));
        notifications.show(QStringLiteral("B"), QStringLiteral("next"));

        QCOMPARE(notifications.phase(), Phase::Entering);
        QVERIFY(!notifications.dismiss());
        QCOMPARE(notifications.phase(), Phase::Entering);

        phaseChanges.clear();
        QVERIFY(phaseChanges.wait());
        QCOMPARE(notifications.phase(), Phase::Shown);
        QVERIFY(notifications.dismiss());
        QCOMPARE(notifications.phase(), Phase::Leaving);
        QVERIFY(!notifications.dismiss());

        // Long before A's own 10 s are up.
        QTRY_COMPARE(timeline.titlesEntering(), (QStringList{"A", "B"}));
        // B's Entering follows A's Leaving with no Hidden between them.
        QCOMPARE(timeline.phases(),
                 (QList<Phase>{Phase::Entering, Phase::Shown, Phase::Leaving, Phase::Entering}));
    }

    void dismissWithNothingShownDoesNothing() {
        TransientNotifications notifications(fast);
        QSignalSpy phases(&notifications, &TransientNotifications::phaseChanged);

        QVERIFY(!notifications.dismiss());
        QCOMPARE(phases.count(), 0);
        QCOMPARE(notifications.phase(), Phase::Hidden);
    }

    void negativeDurationsAreRefused() {
        TransientNotifications notifications(fast);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 notifications.setDurations({30ms, -1ms, 30ms}));
        // The −1 was meant for leaveAfter, so this field would show it if the refused call had
        // stored anything.
        QCOMPARE(notifications.durations().leaveAfter, fast.leaveAfter);
    }

    // QML must get the process-wide instance and must not take it over: an engine that owned
    // it would delete it when the engine goes.
    void qmlGetsTheSharedInstanceWithoutOwningIt() {
        const int typeId = qmlRegisterSingletonType<TransientNotifications>(
            "Dalvane.StateTest", 1, 0, "Notifications", &TransientNotifications::create);
        // A QPointer becomes null when its object is deleted, which is what the check after the
        // block relies on.
        const QPointer<TransientNotifications> shared = &TransientNotifications::instance();
        {
            QQmlEngine engine;
            // Asking for the singleton brings the instance into the engine, so the engine's
            // destruction at the closing brace really puts ownership to the test.
            QCOMPARE(engine.singletonInstance<TransientNotifications*>(typeId), shared.data());
        }
        QVERIFY(!shared.isNull());
    }
};

QTEST_GUILESS_MAIN(TransientNotificationsTest)
#include "tst_transient_notifications.moc"
