#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace dalvane::core {

// The one grammar of date-and-time texts in Dalvane: year, month and day, optionally a time
// (hours, optional minutes, optional seconds with an optional fraction), optionally a zone (Z or a
// signed offset of hours with optional minutes). Each form below allows a part of it. A text with
// a zone is that instant in UTC; one without is local time.
//
// Fields out of their range (month 13, hour 25, 30 February, an offset beyond 23:59) make a text
// invalid rather than roll over into the next unit: a movie that claims such a date has no
// trustworthy date at all. Reading and writing refuse the same texts.
enum class DateTimeForm {
    // What movie metadata and the creation-date answer carry: a year of 4 to 6 digits, optionally
    // signed, the separators optional, one space allowed before the zone.
    Any,
    // Exactly "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM", "+HHMM", "-HH:MM" or "-HHMM": what a
    // new creation date must be. Strict on purpose: a fraction of a second or a missing zone is
    // refused rather than guessed at, so that a date the user never meant is never written to a
    // file.
    Internet,
    // As cameras and editors write a date into a tag or a sidecar: "2024:05:01 09:30:00",
    // "2024-05-01T09:30:00.5+02:00", "2024-05-01", blanks around. The date's separators a dash or a
    // colon, hours and minutes always with a colon; the zone, an upper-case Z or an offset, after
    // any blanks.
    Tagged,
    // The internet form whose zone may be left out: what a person types for a time seen on a
    // clock, "2024-05-01T09:30:00", "2024-05-01T09:30:00+02:00".
    Typed,
};

// What a date text writes, field by field.
struct WrittenDateTime {
    // The date and the time of day as written, held in UTC so that the fields stay as they are;
    // midnight for a day alone. Invalid when they name no moment (30 February, 24:00, a leap
    // second, year 0): the text has a date's form, and that is worth saying.
    QDateTime fields;
    bool hasTime = false;
    // East of UTC, when the text writes a zone.
    std::optional<int> offsetSeconds;
};

// The text's fields, or nothing when it does not follow `form`.
std::optional<WrittenDateTime> readDateTime(QStringView text, DateTimeForm form);

// The text as a date-time, or nothing when it does not follow `form` or names no moment.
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

// An offset east of UTC as a stamp writes it: "+02:00", "-05:30", "+00:00".
QString zoneOffsetText(int seconds);

// An offset east of UTC as a user reads it: "UTC+09:00", "UTC\u221205:30" (a true minus sign),
// "UTC".
QString utcOffsetText(int seconds);

} // namespace dalvane::core
