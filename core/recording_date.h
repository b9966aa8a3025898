#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <optional>

namespace dalvane::core {

struct RecordingDateOptions {
    // When the metadata names no recording date, take the movie header's creation time instead.
    // Off unless the user turns it on: the header holds UTC by the file format's definition, yet
    // some camera families write their local time there.
    bool movieHeaderFallback = false;
};

// A movie's recording date and where it was found.
struct RecordingDate {
    QDateTime instant;
    // "YYYY-MM-DDTHH:MM:SS" in the zone below, without a fraction.
    QString localDateTime;
    // As the metadata writes it; "Z" for the movie header.
    QString zone;
    // FileRecord::metadataSource or FileRecord::movieHeaderSource.
    QLatin1String source;
};

// The recording date of a movie from the value of its first metadata entry that names the
// recording date (nothing when no entry does, an empty text when that entry has no value) and its
// movie header's creation date (empty without one), or nothing. The value gives a date when it
// holds a stamp with a zone (findRecordingStamp). Without such a date, and with the fallback on,
// the header's time counts unless it is a placeholder (isPlausibleHeaderTime).
//
// Throws DateFormatError when the value holds a stamp but is, as a whole, no date-time (text before
// or after the stamp, a month 13), or when a header date that is consulted is no internet
// date-time.
std::optional<RecordingDate> findRecordingDate(const std::optional<QString>& recordingValue,
                                               const QString& movieHeaderDate,
                                               RecordingDateOptions options, const QDateTime& now);

// Whether a movie header's creation time can be a recording: encoders that know no time write zero
// (1904-01-01) or the Unix epoch, and a clock that was never set gives a time long past or ahead.
// So anything before 1990-01-01 or more than a day ahead of `now` is refused.
bool isPlausibleHeaderTime(const QDateTime& time, const QDateTime& now);

// A camera whose clock is a few hours ahead, or a zone written wrong, is common; more than a day
// ahead of `now` is a date that never happened, and a creation date in the future misleads every
// program that sorts by it.
bool isMoreThanADayAhead(const QDateTime& time, const QDateTime& now);

} // namespace dalvane::core
