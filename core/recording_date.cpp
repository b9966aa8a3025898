#include "core/recording_date.h"

#include "core/date_time.h"
#include "core/file_record.h"
#include "core/service_errors.h"

namespace dalvane::core {

namespace {

std::optional<RecordingDate> fromMetadata(const std::optional<QString>& value) {
    if (!value) {
        return std::nullopt;
    }
    const std::optional<RecordingStamp> stamp = findRecordingStamp(*value);
    if (!stamp) {
        return std::nullopt;
    }
    const std::optional<QDateTime> instant = parseDateTime(*value, DateTimeForm::Any);
    if (!instant) {
        throw DateFormatError(*value);
    }
    return RecordingDate{*instant, stamp->localDateTime, stamp->zone, FileRecord::metadataSource};
}

std::optional<RecordingDate> fromMovieHeader(const QString& movieHeaderDate, const QDateTime& now) {
    if (movieHeaderDate.isEmpty()) {
        return std::nullopt;
    }
    const std::optional<QDateTime> instant = parseDateTime(movieHeaderDate, DateTimeForm::Internet);
    if (!instant) {
        throw DateFormatError(movieHeaderDate);
    }
    if (!isPlausibleHeaderTime(*instant, now)) {
        return std::nullopt;
    }
    const QDateTime utc = instant->toUTC();
    return RecordingDate{utc, utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")),
                         QStringLiteral("Z"), FileRecord::movieHeaderSource};
}

} // namespace

std::optional<RecordingDate> findRecordingDate(const std::optional<QString>& recordingValue,
                                               const QString& movieHeaderDate,
                                               RecordingDateOptions options, const QDateTime& now) {
    std::optional<RecordingDate> found = fromMetadata(recordingValue);
    if (!found && options.movieHeaderFallback) {
        found = fromMovieHeader(movieHeaderDate, now);
    }
    return found;
}

bool isPlausibleHeaderTime(const QDateTime& time, const QDateTime& now) {
    static const QDateTime earliest(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC);
    return time.isValid() && time >= earliest && !isMoreThanADayAhead(time, now);
}

bool isMoreThanADayAhead(const QDateTime& time, const QDateTime& now) {
    return time > now.addSecs(qint64{24} * 60 * 60);
}

} // namespace dalvane::core
