/*
 * Converts a shift in seconds to and from text, derives one from two zones or two moments, and
 * reads a movie's true local time. Both texts split the length without its sign and put the sign
 * in front. An anchor keeps its fields as a UTC date-time, which becomes an instant only once an
 * offset is subtracted.
 */
#include "core/clock_shift.h"

#include "core/date_time.h"

#include <QRegularExpression>

namespace dalvane::core {

namespace {

constexpr qint64 secondsPerHour = 3600;
constexpr qint64 secondsPerMinute = 60;

// Hours, minutes and seconds of a length of time.
struct Clock {
    qint64 hours;
    qint64 minutes;
    qint64 seconds;
};

Clock clockOf(qint64 seconds) {
    // The callers write the sign: -1815 gives 0, 30 and 15 here.
    const qint64 length = qAbs(seconds);
    return {length / secondsPerHour, length % secondsPerHour / secondsPerMinute,
            length % secondsPerMinute};
}

} // namespace

QString ClockShift::text() const {
    const Clock clock = clockOf(seconds);
    return QStringLiteral("%1%2:%3:%4")
        .arg(QChar(seconds < 0 ? u'-' : u'+'))
        .arg(clock.hours, 2, 10, QChar(u'0'))
        .arg(clock.minutes, 2, 10, QChar(u'0'))
        .arg(clock.seconds, 2, 10, QChar(u'0'));
}

QString ClockShift::spokenText() const {
    const Clock clock = clockOf(seconds);
    QStringList parts;
    if (clock.hours > 0) {
        parts << QStringLiteral("%1 h").arg(clock.hours);
    }
    if (clock.minutes > 0) {
        parts << QStringLiteral("%1 min").arg(clock.minutes);
    }
    // Zero seconds are left out unless nothing else was written, so no shift reads "+ 0 s".
    if (clock.seconds > 0 || parts.isEmpty()) {
        parts << QStringLiteral("%1 s").arg(clock.seconds);
    }
    return (seconds < 0 ? QStringLiteral("\u2212 ") : QStringLiteral("+ ")) + parts.join(u' ');
}

std::optional<ClockShift> ClockShift::fromText(QStringView text) {
    static const QRegularExpression form(
        QStringLiteral(R"(^([+-]?)(\d{1,6}):([0-5]\d)(?::([0-5]\d))?$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Without written seconds the fourth group is empty and counts as 0: "1:30" gives 5400.
    const qint64 length = match.capturedView(2).toLongLong() * secondsPerHour +
                          match.capturedView(3).toLongLong() * secondsPerMinute +
                          match.capturedView(4).toLongLong();
    return ClockShift{match.capturedView(1) == u"-" ? -length : length};
}

ClockShift ClockShift::betweenZones(int cameraOffsetSeconds, int trueOffsetSeconds) {
    // A camera at 3600 with its owner at 7200 gives +3600; widening first keeps the subtraction in
    // 64 bits.
    return ClockShift{qint64{trueOffsetSeconds} - cameraOffsetSeconds};
}

ClockShift ClockShift::between(const QDateTime& recorded, const QDateTime& truly) {
    return ClockShift{recorded.secsTo(truly)};
}

std::optional<AnchorTime> AnchorTime::fromText(QStringView text) {
    const std::optional<WrittenDateTime> written = readDateTime(text, DateTimeForm::Typed);
    if (!written || !written->fields.isValid()) {
        return std::nullopt;
    }
    return AnchorTime{written->fields, written->offsetSeconds};
}

QDateTime AnchorTime::moment(int recordingOffsetSeconds) const {
    // East is positive, so 12:00 at 7200 is 10:00 UTC. An offset written with the time wins over
    // the recording's.
    return localDateTime.addSecs(-offsetSeconds.value_or(recordingOffsetSeconds));
}

} // namespace dalvane::core
