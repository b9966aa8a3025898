/*
 * Reads a metadata value twice, once for the stamp as written and once for the instant it names,
 * and bounds dates against a `now` the caller supplies.
 */
#include "core/recording_date.h"

#include "core/date_time.h"
#include "core/service_errors.h"

namespace dalvane::core {

std::optional<RecordingDate> findRecordingDate(const std::optional<QString>& recordingValue) {
    if (!recordingValue) {
        return std::nullopt;
    }
    const std::optional<RecordingStamp> stamp = findRecordingStamp(*recordingValue);
    if (!stamp) {
        return std::nullopt;
    }
    const std::optional<QDateTime> instant = parseDateTime(*recordingValue, DateTimeForm::Any);
    if (!instant) {
        throw DateFormatError(*recordingValue);
    }
    return RecordingDate{*instant, stamp->localDateTime, stamp->zone,
                         QString(RecordingDate::metadataSource)};
}

bool isPlausibleHeaderTime(const QDateTime& time, const QDateTime& now) {
    static const QDateTime earliest(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC);
    return time.isValid() && time >= earliest && !isMoreThanADayAhead(time, now);
}

bool isMoreThanADayAhead(const QDateTime& time, const QDateTime& now) {
    // Counts 24 elapsed hours, not calendar days, and the limit itself passes: with `now` at 12:00
    // on 1 May, 12:00 on 2 May is accepted, 12:00:01 is not.
    return time > now.addSecs(qint64{24} * 60 * 60);
}

} // namespace dalvane::core
