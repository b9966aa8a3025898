#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace dalvane::core {

// The one grammar of date-and-time texts in Dalvane: year (4 to 6 digits, optionally signed),
// month and day, optionally a time (hours, optional minutes, optional seconds with an optional
// fraction), optionally a zone (Z or a signed offset of hours with optional minutes), with or
// without the separators. A text with a zone is that instant in UTC; one without is local time.
//
// Fields out of their range (month 13, hour 25, 30 February, an offset beyond 23:59) make a text
// invalid rather than roll over into the next unit: a movie that claims such a date has no
// trustworthy date at all. Reading and writing refuse the same texts.
enum class DateTimeForm {
    // Everything the grammar allows: what movie metadata and the creation-date answer carry.
    Any,
    // Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM", "+HHMM", "-HH:MM" or "-HHMM": what a
    // new creation date must be. Strict on purpose: a fraction of a second or a missing zone is
    // refused rather than guessed at, so that a date the user never meant is never written to a
    // file.
    Internet,
};

// The text as a date-time, or nothing when it does not follow `form`.
std::optional<QDateTime> parseDateTime(QStringView text, DateTimeForm form);

// The instant in UTC with whole seconds, the fraction dropped: "YYYY-MM-DDTHH:MM:SSZ". An invalid
// QDateTime gives an empty string.
QString formatInternetDateTime(const QDateTime& instant);

// The date and the time of day that `time` holds, in its own zone, with whole seconds and without
// a zone: "YYYY-MM-DDTHH:MM:SS". An invalid QDateTime gives an empty string.
QString formatLocalDateTime(const QDateTime& time);

// A recording date as movies write it, found anywhere inside a metadata value: the local date and
// time "YYYY-MM-DDTHH:MM:SS", an optional fraction of a second (dropped here) and the zone that
// follows, exactly as written: "Z", "+HH:MM", "+HHMM", "-HH:MM" or "-HHMM". Only these zones count,
// because the local time and the zone together are the date a change sends, which must be in the
// internet form; a value without a zone names no instant and holds no stamp.
struct RecordingStamp {
    QString localDateTime;
    QString zone;
};

// The first stamp in the value, or nothing when it holds none.
std::optional<RecordingStamp> findRecordingStamp(const QString& value);

// The offset east of UTC of a recording's zone as a stamp writes it ("Z", "+02:00", "-0530");
// nothing for anything else, an offset beyond 23:59 included.
std::optional<int> zoneOffsetSeconds(QStringView zone);

// An offset east of UTC as a user reads it: "UTC+09:00", "UTC\u221205:30" (a true minus sign),
// "UTC".
QString utcOffsetText(int seconds);

} // namespace dalvane::core
