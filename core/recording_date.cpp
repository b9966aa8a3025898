#include "core/recording_date.h"

#include "core/date_time.h"
#include "core/file_record.h"
#include "core/protocol.h"
#include "core/service_errors.h"

#include <QVariantMap>

namespace dalvane::core {

namespace {

// The value of the first entry that names the recording date; an empty optional when no entry does,
// and an empty string inside it when that entry has no value.
std::optional<QString> recordingValue(const QVariantList& entries) {
    for (const QVariant& item : entries) {
        const QVariantMap entry = item.toMap();
        if (entry.value(protocol::entry::commonKey).toString() == protocol::recording::commonKey ||
            entry.value(protocol::entry::identifier).toString() ==
                protocol::recording::identifier) {
            const QVariant value = entry.value(protocol::entry::value);
            return value.isNull() ? QString() : value.toString();
        }
    }
    return std::nullopt;
}

std::optional<RecordingDate> fromMetadata(const QVariantList& entries) {
    const std::optional<QString> value = recordingValue(entries);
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

std::optional<RecordingDate> findRecordingDate(const QVariantList& entries,
                                               const QString& movieHeaderDate,
                                               RecordingDateOptions options, const QDateTime& now) {
    std::optional<RecordingDate> found = fromMetadata(entries);
    if (!found && options.movieHeaderFallback) {
        found = fromMovieHeader(movieHeaderDate, now);
    }
    return found;
}

bool isPlausibleHeaderTime(const QDateTime& time, const QDateTime& now) {
    static const QDateTime earliest(QDate(1990, 1, 1), QTime(0, 0), Qt::UTC);
    return time.isValid() && time >= earliest && time <= now.addSecs(qint64(24) * 60 * 60);
}

} // namespace dalvane::core
