/*
 * Converts a creation time between milliseconds, nanoseconds, text and a pair of seconds and
 * nanoseconds. Rounding the seconds towards the past keeps the nanosecond part between 0 and 999
 * 999 999, so toDateTime() and toNanoseconds() can simply add the two parts. Only toDateTime()
 * loses digits.
 */
#include "platform/time/creation_time.h"

#include <QRegularExpression>

namespace dalvane::time {

namespace {

constexpr qint64 nanosecondsPerMillisecond = 1'000'000;
constexpr qint64 millisecondsPerSecond = 1000;
constexpr qint64 nanosecondsPerSecond = 1'000'000'000;

} // namespace

CreationTime CreationTime::fromDateTime(const QDateTime& instant) {
    // One millisecond before 1970, -1, gives seconds -((1 + 999) / 1000) = -1 and 999 000 000
    // nanoseconds.
    const qint64 msecs = instant.toMSecsSinceEpoch();
    // Floor division keeps the nanoseconds non-negative before 1970.
    const qint64 seconds = msecs >= 0
                               ? msecs / millisecondsPerSecond
                               : -((-msecs + millisecondsPerSecond - 1) / millisecondsPerSecond);
    return {seconds, static_cast<qint32>((msecs - seconds * millisecondsPerSecond) *
                                         nanosecondsPerMillisecond)};
}

QDateTime CreationTime::toDateTime() const {
    return QDateTime::fromMSecsSinceEpoch(
        seconds * millisecondsPerSecond + nanoseconds / nanosecondsPerMillisecond, Qt::UTC);
}

CreationTime CreationTime::fromNanoseconds(qint64 nanoseconds) {
    const qint64 seconds =
        nanoseconds >= 0 ? nanoseconds / nanosecondsPerSecond
                         : -((-nanoseconds + nanosecondsPerSecond - 1) / nanosecondsPerSecond);
    return {seconds, static_cast<qint32>(nanoseconds - seconds * nanosecondsPerSecond)};
}

qint64 CreationTime::toNanoseconds() const {
    return seconds * nanosecondsPerSecond + nanoseconds;
}

// The padding keeps 5 nanoseconds as "0.000000005". The sign belongs to the seconds alone:
// "-1.999000000" is one millisecond before 1970.
QString CreationTime::toText() const {
    return QStringLiteral("%1.%2").arg(seconds).arg(nanoseconds, 9, 10, QChar(u'0'));
}

std::optional<CreationTime> CreationTime::fromText(const QString& text) {
    // Fifteen digits fit qint64 and nine fit qint32, so neither conversion below can overflow.
    static const QRegularExpression form(QStringLiteral(R"(^(-?[0-9]{1,15})\.([0-9]{9})$)"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return CreationTime{match.captured(1).toLongLong(), match.captured(2).toInt()};
}

} // namespace dalvane::time
