/*
 * Runs a queue of messages through their phases with one single-shot timer. show() starts the
 * first message when nothing is on screen; from then on each timeout lands in advance(), which
 * sets the next phase and restarts the timer until the queue is empty. dismiss() enters the same
 * path early, at Leaving.
 */
#include "state/transient_notifications.h"

#include <QJSEngine>
#include <algorithm>
#include <stdexcept>

namespace dalvane::state {

namespace {

int toMs(std::chrono::milliseconds duration) {
    return static_cast<int>(duration.count());
}

} // namespace

TransientNotifications::TransientNotifications(Durations durations, QObject* parent)
    : QObject(parent) {
    // Goes through the setter so that a negative duration throws from the constructor as well.
    setDurations(durations);
    m_phaseTimer.setSingleShot(true);
    m_phaseTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_phaseTimer, &QTimer::timeout, this, &TransientNotifications::advance);
}

TransientNotifications& TransientNotifications::instance() {
    static TransientNotifications notifications;
    return notifications;
}

TransientNotifications* TransientNotifications::create(QQmlEngine* /*qmlEngine*/,
                                                       QJSEngine* /*jsEngine*/) {
    TransientNotifications* shared = &instance();
    // The object is a function-local static, so an engine that owned it would end up deleting
    // something it must not.
    QJSEngine::setObjectOwnership(shared, QJSEngine::CppOwnership);
    return shared;
}

void TransientNotifications::show(const QString& title, const QString& message) {
    m_queue.enqueue({title, message});
    emit requested(title, message);
    emit pendingChanged();
    // In any other phase the timer is already running, and advance() reaches this request when the
    // ones before it have left.
    if (m_phase == Phase::Hidden) {
        showNext();
    }
}

bool TransientNotifications::dismiss() {
    if (m_phase != Phase::Shown) {
        return false;
    }
    startLeaving();
    return true;
}

void TransientNotifications::setDurations(Durations durations) {
    const auto negative = std::chrono::milliseconds::zero();
    if (durations.enter < negative || durations.leaveAfter < negative ||
        durations.leave < negative) {
        throw std::invalid_argument("notification durations cannot be negative");
    }
    m_durations = durations;
    emit durationsChanged();
}

TransientNotifications::Durations TransientNotifications::durations() const {
    return m_durations;
}

QString TransientNotifications::title() const {
    return m_title;
}

QString TransientNotifications::message() const {
    return m_message;
}

TransientNotifications::Phase TransientNotifications::phase() const {
    return m_phase;
}

// Counts only waiting requests: the one on screen has already been dequeued.
int TransientNotifications::pending() const {
    return static_cast<int>(m_queue.size());
}

int TransientNotifications::enterDurationMs() const {
    return toMs(m_durations.enter);
}

int TransientNotifications::leaveDurationMs() const {
    return toMs(m_durations.leave);
}

void TransientNotifications::advance() {
    switch (m_phase) {
    case Phase::Entering: {
        setPhase(Phase::Shown);
        // Counted from when Entering began, so the slide-in is part of the visible time.
        const auto shownFor = std::chrono::milliseconds(m_sinceEntering.elapsed());
        // With the defaults, about 1000 of the 3000 ms have passed, so the timer gets about 2000.
        // If enter is longer than leaveAfter the difference is negative and becomes zero, so
        // leaving starts on the next timeout.
        m_phaseTimer.start(
            std::max(m_durations.leaveAfter - shownFor, std::chrono::milliseconds::zero()));
        break;
    }
    case Phase::Shown:
        startLeaving();
        break;
    case Phase::Leaving:
        if (m_queue.isEmpty()) {
            setCurrent({}, {});
            setPhase(Phase::Hidden);
        } else {
            showNext();
        }
        break;
    case Phase::Hidden:
        break;
    }
}

// Needs a non-empty queue: show() has just added to it, and advance() checks first. The text is
// set before the phase, so a slot reacting to Entering already reads the new message.
void TransientNotifications::showNext() {
    const Request next = m_queue.dequeue();
    emit pendingChanged();
    setCurrent(next.title, next.message);
    m_sinceEntering.start();
    setPhase(Phase::Entering);
    m_phaseTimer.start(m_durations.enter);
}

void TransientNotifications::startLeaving() {
    setPhase(Phase::Leaving);
    // Restarting the timer also cancels the timeout of the Shown phase when dismiss() got here
    // first.
    m_phaseTimer.start(m_durations.leave);
}

void TransientNotifications::setPhase(Phase phase) {
    if (m_phase != phase) {
        m_phase = phase;
        emit phaseChanged(phase);
    }
}

void TransientNotifications::setCurrent(const QString& title, const QString& message) {
    m_title = title;
    m_message = message;
    emit currentChanged();
}

} // namespace dalvane::state
