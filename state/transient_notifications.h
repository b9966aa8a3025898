#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QQueue>
#include <QString>
#include <QTimer>
#include <chrono>

class QJSEngine;
class QQmlEngine;

namespace dalvane::state {

// How long a notification slides in, stays (counted from when it began to slide in) and slides
// out. The defaults are the application's.
struct NotificationDurations {
    std::chrono::milliseconds enter{1000};
    std::chrono::milliseconds leaveAfter{3000};
    std::chrono::milliseconds leave{1000};
};

// Short messages shown one at a time at the top of the window. Anyone may ask for one with
// show(); the request is queued and show() returns at once. This object owns the timing, and
// a screen only draws what phase, title and message say, so the queue works (and can be
// tested) with no screen at all.
//
// One notification: Hidden -> Entering (slides in for enterDuration) -> Shown -> Leaving (starts
// leaveAfter after Entering began, slides out for leaveDuration) -> the next request, or Hidden.
class TransientNotifications : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title READ title NOTIFY currentChanged)
    Q_PROPERTY(QString message READ message NOTIFY currentChanged)
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(int pending READ pending NOTIFY pendingChanged)
    Q_PROPERTY(int enterDuration READ enterDurationMs NOTIFY durationsChanged)
    Q_PROPERTY(int leaveDuration READ leaveDurationMs NOTIFY durationsChanged)

public:
    enum class Phase { Hidden, Entering, Shown, Leaving };
    Q_ENUM(Phase)

    using Durations = NotificationDurations;

    explicit TransientNotifications(Durations durations = {}, QObject* parent = nullptr);

    // The one the process shares, which screens draw.
    static TransientNotifications& instance();
    // Hands instance() to a QML engine without giving the engine ownership of it.
    static TransientNotifications* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    Q_INVOKABLE void show(const QString& title, const QString& message);
    // The user's swipe up: ends the current notification early, but only once it is fully in
    // view. Returns whether it was honoured.
    Q_INVOKABLE bool dismiss();

    // Takes effect from the next notification on. Throws std::invalid_argument for a negative
    // duration.
    void setDurations(Durations durations);
    Durations durations() const;

    QString title() const;
    QString message() const;
    Phase phase() const;
    int pending() const;
    int enterDurationMs() const;
    int leaveDurationMs() const;

signals:
    // Once per show(), at the moment of the call.
    void requested(const QString& title, const QString& message);
    void currentChanged();
    void phaseChanged(dalvane::state::TransientNotifications::Phase phase);
    void pendingChanged();
    void durationsChanged();

private:
    struct Request {
        QString title;
        QString message;
    };

    void advance();
    void showNext();
    void startLeaving();
    void setPhase(Phase phase);
    void setCurrent(const QString& title, const QString& message);

    Durations m_durations;
    QQueue<Request> m_queue;
    QString m_title;
    QString m_message;
    Phase m_phase = Phase::Hidden;
    QTimer m_phaseTimer;
    QElapsedTimer m_sinceEntering;
};

} // namespace dalvane::state
