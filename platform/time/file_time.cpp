/*
 * Converts between Windows ticks and two forms counted from 1970: QDateTime in milliseconds and
 * CreationTime in seconds and nanoseconds. Reading ticks divides them down before shifting the
 * epoch, and writing them shifts before multiplying up, which keeps the signed arithmetic in
 * range. The conversions to ticks check their range first and return nothing outside it.
 */
#include "platform/time/file_time.h"

#include <limits>

namespace dalvane::time {

namespace {

constexpr qint64 ticksPerMillisecond = 10'000;
// Milliseconds from 1601-01-01 to 1970-01-01 (369 years, 89 of them leap years).
constexpr qint64 fileTimeEpochOffsetMs = 11'644'473'600'000;
constexpr quint64 ticksPerSecond = 10'000'000;
constexpr qint64 nanosecondsPerTick = 100;
constexpr qint64 fileTimeEpochOffsetSeconds = fileTimeEpochOffsetMs / 1000;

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
    // The limit was divided down from the largest quint64, so this product cannot wrap; 1970
    // itself gives 116 444 736 000 000 000 ticks.
    return static_cast<quint64>(sinceUnixEpochMs + fileTimeEpochOffsetMs) * ticksPerMillisecond;
}

// The remainder counts forward from 1601, so dates before 1970 need no floor division: tick 1
// gives seconds -11 644 473 600 and 100 nanoseconds.
CreationTime creationTimeFromFileTime(quint64 ticks) {
    return {static_cast<qint64>(ticks / ticksPerSecond) - fileTimeEpochOffsetSeconds,
            static_cast<qint32>((ticks % ticksPerSecond) * nanosecondsPerTick)};
}

std::optional<quint64> fileTimeFromCreationTime(const CreationTime& time) {
    // One second is held back because the top one is incomplete: quint64 ends 9 551 615 ticks into
    // it, while the nanoseconds can add up to 9 999 999.
    constexpr auto maxSeconds =
        static_cast<qint64>(std::numeric_limits<quint64>::max() / ticksPerSecond) - 1;
    if (time.seconds < -fileTimeEpochOffsetSeconds ||
        time.seconds > maxSeconds - fileTimeEpochOffsetSeconds || time.nanoseconds < 0) {
        return std::nullopt;
    }
    return static_cast<quint64>(time.seconds + fileTimeEpochOffsetSeconds) * ticksPerSecond +
           static_cast<quint64>(time.nanoseconds / nanosecondsPerTick);
}

} // namespace dalvane::time
