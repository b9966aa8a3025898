#include "platform/time/file_time.h"

#include <limits>

namespace dalvane::time {

namespace {

constexpr qint64 ticksPerMillisecond = 10'000;
// Milliseconds from 1601-01-01 to 1970-01-01 (369 years, 89 of them leap years).
constexpr qint64 fileTimeEpochOffsetMs = 11'644'473'600'000;

} // namespace

QDateTime fromFileTime(quint64 ticks) {
    // Every FILETIME fits in qint64 once divided down to milliseconds.
    const auto sinceFileTimeEpochMs = static_cast<qint64>(ticks / ticksPerMillisecond);
    return QDateTime::fromMSecsSinceEpoch(sinceFileTimeEpochMs - fileTimeEpochOffsetMs, Qt::UTC);
}

std::optional<quint64> toFileTime(const QDateTime& instant) {
    if (!instant.isValid()) {
        return std::nullopt;
    }
    // Compared before adding the offset, so that QDateTime's far ends cannot overflow.
    constexpr auto maxSinceFileTimeEpochMs =
        static_cast<qint64>(std::numeric_limits<quint64>::max() / ticksPerMillisecond);
    const qint64 sinceUnixEpochMs = instant.toMSecsSinceEpoch();
    if (sinceUnixEpochMs < -fileTimeEpochOffsetMs ||
        sinceUnixEpochMs > maxSinceFileTimeEpochMs - fileTimeEpochOffsetMs) {
        return std::nullopt;
    }
    return static_cast<quint64>(sinceUnixEpochMs + fileTimeEpochOffsetMs) * ticksPerMillisecond;
}

} // namespace dalvane::time
