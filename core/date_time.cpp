#include "core/date_time.h"

#include "core/text_scan.h"

#include <QTime>
#include <algorithm>
#include <array>
#include <cstdlib>

namespace dalvane::core {

namespace {

// What each form allows; every form is read by the one scanner below.
struct Rules {
    // A sign and up to six digits of year; otherwise exactly four digits.
    bool longYear = false;
    QStringView dateSeparators;
    // The date's and the clock's separators may be left out ("20240501T093000").
    bool compact = false;
    QStringView timeSeparators;
    bool timeRequired = false;
    bool minutesRequired = false;
    bool secondsRequired = false;
    bool fraction = false;
    // Blanks around the text and any number of them before the zone; otherwise at most one
    // space before the zone when `compact`, none else.
    bool blanks = false;
    QStringView utcLetters;
    bool zoneRequired = false;
    bool zoneMinutesRequired = false;
    // "+02:00" only, not "+0200".
    bool zoneColonRequired = false;
    // The text ends where the date-time does.
    bool whole = true;
};

constexpr Rules anyRules{.longYear = true,
                         .dateSeparators = u"-",
                         .compact = true,
                         .timeSeparators = u" T",
                         .fraction = true,
                         .utcLetters = u"zZ"};
constexpr Rules internetRules{.dateSeparators = u"-",
                              .timeSeparators = u"T",
                              .timeRequired = true,
                              .minutesRequired = true,
                              .secondsRequired = true,
                              .utcLetters = u"Z",
                              .zoneRequired = true,
                              .zoneMinutesRequired = true};
constexpr Rules taggedRules{.dateSeparators = u"-:",
                            .timeSeparators = u"T ",
                            .minutesRequired = true,
                            .fraction = true,
                            .blanks = true,
                            .utcLetters = u"Z"};
constexpr Rules typedRules{.dateSeparators = u"-",
                           .timeSeparators = u"T",
                           .timeRequired = true,
                           .minutesRequired = true,
                           .secondsRequired = true,
                           .utcLetters = u"Z",
                           .zoneMinutesRequired = true,
                           .zoneColonRequired = true};
// A recording stamp inside a longer value: the internet form with a fraction allowed.
constexpr Rules stampRules{.dateSeparators = u"-",
                           .timeSeparators = u"T",
                           .timeRequired = true,
                           .minutesRequired = true,
                           .secondsRequired = true,
                           .fraction = true,
                           .utcLetters = u"Z",
                           .zoneRequired = true,
                           .zoneMinutesRequired = true,
                           .whole = false};

const Rules& rulesOf(DateTimeForm form) {
    switch (form) {
    case DateTimeForm::Internet:
        return internetRules;
    case DateTimeForm::Tagged:
        return taggedRules;
    case DateTimeForm::Typed:
        return typedRules;
    case DateTimeForm::Any:
        break;
    }
    return anyRules;
}

// What a text says, field by field, before it is checked and turned into a date-time.
struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
    bool hasTime = false;
    std::optional<int> offsetSeconds;
    // Where the zone was written, for a stamp that keeps it as it is.
    qsizetype zoneStart = 0;
    qsizetype zoneEnd = 0;
};

// An offset is a time of day: up to 23:59, like any other hour and minute. One beyond it is refused
// by every form, so that a date read is always a date that can be written.
bool isOffsetInRange(int hours, int minutes) {
    return hours <= 23 && minutes <= 59;
}

// A separator of `choices`, or none where the rules let it be left out.
bool separator(TextScan& scan, QStringView choices, const Rules& rules) {
    return scan.skipOneOf(choices) || rules.compact;
}

// "Z", or a sign and two digits of hours, then two of minutes after an optional colon. False, with
// nothing read, when the zone is not there in full or out of its range; the zone stays unset
// where none is written.
bool readZone(TextScan& scan, const Rules& rules, std::optional<int>& offsetSeconds) {
    const qsizetype start = scan.position();
    if (scan.skipOneOf(rules.utcLetters)) {
        offsetSeconds = 0;
        return true;
    }
    const bool negative = scan.skip(u"-");
    int hours = 0;
    if (!(negative || scan.skip(u"+")) || !scan.number(2, hours)) {
        scan.moveTo(start);
        return false;
    }
    int minutes = 0;
    const qsizetype afterHours = scan.position();
    const bool colon = scan.skip(u":");
    if (!scan.number(2, minutes) || (rules.zoneColonRequired && !colon)) {
        scan.moveTo(afterHours);
        if (rules.zoneMinutesRequired) {
            scan.moveTo(start);
            return false;
        }
    }
    if (!isOffsetInRange(hours, minutes)) {
        scan.moveTo(start);
        return false;
    }
    offsetSeconds = (negative ? -1 : 1) * (hours * 3600 + minutes * 60);
    return true;
}

// The shape nearly every date text a movie or the host writes has, "YYYY-MM-DDTHH:MM:SS" and
// then "Z" or "+HH:MM", read at its fixed places. Every form reads such a text to the same
// fields, so it is taken before the rules are looked at; anything else, an offset out of its
// range included, is left to the scanner.
std::optional<Fields> readCommonShape(QStringView text) {
    // '0' stands for a digit, '+' for either sign.
    constexpr QStringView withOffset = u"0000-00-00T00:00:00+00:00";
    constexpr qsizetype clockLength = 19;
    const bool utc = text.size() == clockLength + 1 && text[clockLength] == u'Z';
    const qsizetype shaped = utc ? clockLength : withOffset.size();
    if (!utc && text.size() != withOffset.size()) {
        return std::nullopt;
    }
    for (qsizetype at = 0; at < shaped; ++at) {
        const char16_t unit = text[at].unicode();
        const char16_t wanted = withOffset[at].unicode();
        if (wanted == u'0'   ? unit < u'0' || unit > u'9'
            : wanted == u'+' ? unit != u'+' && unit != u'-'
                             : unit != wanted) {
            return std::nullopt;
        }
    }
    // The number that the digits from `start` to `end` make.
    const auto number = [text](qsizetype start, qsizetype end) {
        int value = 0;
        for (qsizetype at = start; at < end; ++at) {
            value = value * 10 + (text[at].unicode() - u'0');
        }
        return value;
    };
    Fields fields{.year = number(0, 4),
                  .month = number(5, 7),
                  .day = number(8, 10),
                  .hour = number(11, 13),
                  .minute = number(14, 16),
                  .second = number(17, 19),
                  .hasTime = true,
                  .offsetSeconds = 0,
                  .zoneStart = clockLength,
                  .zoneEnd = text.size()};
    if (!utc) {
        const int hours = number(20, 22);
        const int minutes = number(23, 25);
        if (!isOffsetInRange(hours, minutes)) {
            return std::nullopt;
        }
        fields.offsetSeconds = (text[clockLength] == u'-' ? -1 : 1) * (hours * 3600 + minutes * 60);
    }
    return fields;
}

// The clock after the date: hours, minutes, seconds with a fraction, each after the one before,
// as far as the rules require and the text goes on; then the zone.
bool readClock(TextScan& scan, const Rules& rules, Fields& fields) {
    if (!(scan.skipOneOf(rules.timeSeparators) && scan.number(2, fields.hour))) {
        return false;
    }
    fields.hasTime = true;
    const qsizetype afterHours = scan.position();
    if (separator(scan, u":", rules) && scan.number(2, fields.minute)) {
        const qsizetype afterMinutes = scan.position();
        if (separator(scan, u":", rules) && scan.number(2, fields.second)) {
            const qsizetype afterSeconds = scan.position();
            const qsizetype fractionStart = afterSeconds + 1;
            if (rules.fraction && scan.skipOneOf(u".,") && scan.digits()) {
                // Only milliseconds are kept; nothing downstream looks below the second.
                scan.moveTo(fractionStart);
                int digit = 0;
                for (int scale = 100; scale > 0 && scan.number(1, digit); scale /= 10) {
                    fields.millisecond += digit * scale;
                }
                scan.digits();
            } else {
                scan.moveTo(afterSeconds);
            }
        } else if (rules.secondsRequired) {
            return false;
        } else {
            scan.moveTo(afterMinutes);
        }
    } else if (rules.minutesRequired) {
        return false;
    } else {
        scan.moveTo(afterHours);
    }
    const qsizetype beforeZone = scan.position();
    if (rules.blanks) {
        scan.skipBlanks();
    } else if (rules.compact) {
        scan.skip(u" ");
    }
    fields.zoneStart = scan.position();
    if (readZone(scan, rules, fields.offsetSeconds)) {
        fields.zoneEnd = scan.position();
    } else if (rules.zoneRequired) {
        return false;
    } else {
        scan.moveTo(beforeZone);
    }
    return true;
}

// The month, the day and what follows a year of `yearDigits` digits, read up to the text's end
// where the rules want it whole.
bool readAfterYear(TextScan& scan, const Rules& rules, Fields& fields) {
    if (!(separator(scan, rules.dateSeparators, rules) && scan.number(2, fields.month) &&
          separator(scan, rules.dateSeparators, rules) && scan.number(2, fields.day))) {
        return false;
    }
    const qsizetype afterDate = scan.position();
    if (!readClock(scan, rules, fields)) {
        if (rules.timeRequired || fields.hasTime) {
            return false;
        }
        scan.moveTo(afterDate);
    }
    if (rules.blanks) {
        scan.skipBlanks();
    }
    return !rules.whole || scan.atEnd();
}

// The fields of the date-time that starts where `scan` is. A longer year is tried first, as the
// longest reading of a run of digits; the first reading that takes the text as the rules want is
// the one.
std::optional<Fields> readFields(TextScan& scan, const Rules& rules) {
    if (rules.blanks) {
        scan.skipBlanks();
    }
    const bool negative = rules.longYear && scan.skip(u"-");
    if (rules.longYear && !negative) {
        scan.skip(u"+");
    }
    const qsizetype yearStart = scan.position();
    const qsizetype longest = rules.longYear ? std::min<qsizetype>(scan.digitsAhead(), 6) : 4;
    for (qsizetype length = longest; length >= 4; --length) {
        Fields fields;
        scan.moveTo(yearStart);
        if (scan.number(length, fields.year) && readAfterYear(scan, rules, fields)) {
            fields.year = negative ? -fields.year : fields.year;
            return fields;
        }
    }
    return std::nullopt;
}

// The fields of a date and a time of day, each as its digits: a year of 1 to 9999, whose four
// digits are all it takes.
struct ClockFields {
    qint64 year = 0;
    qint64 month = 0;
    qint64 day = 0;
    qint64 secondOfDay = 0;
};

// "YYYY-MM-DDTHH:MM:SS", and "Z" when `utc`. Written digit by digit: QDateTime::toString() goes
// through the locale machinery, a noticeable part of a folder's read when every movie's answer
// and decision carry a date or two.
QString written(const ClockFields& fields, bool utc) {
    char text[] = "0000-00-00T00:00:00Z";
    const auto put = [&text](int at, qint64 value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) {
            text[at + i] = char('0' + value % 10);
        }
    };
    put(0, fields.year, 4);
    put(5, fields.month, 2);
    put(8, fields.day, 2);
    put(11, fields.secondOfDay / 3600, 2);
    put(14, fields.secondOfDay / 60 % 60, 2);
    put(17, fields.secondOfDay % 60, 2);
    return QString::fromLatin1(text, qsizetype(sizeof text) - (utc ? 1 : 2));
}

// The date and the time of day that the milliseconds since 1970-01-01T00:00:00 name, counted
// rather than asked of QDateTime::date() and time(), which go through the calendar; nothing
// outside the years 1 to 9999.
std::optional<ClockFields> fieldsOfMSecs(qint64 msecs) {
    constexpr qint64 msecsPerDay = qint64{24} * 60 * 60 * 1000;
    const qint64 days = msecs / msecsPerDay - (msecs % msecsPerDay < 0 ? 1 : 0);
    // Days to the proleptic Gregorian calendar's year, month and day, in eras of 400 years that
    // start on 1 March of the year before year 1.
    constexpr qint64 daysPerEra = 146097;
    const qint64 fromMarch = days + 719468;
    const qint64 era = (fromMarch >= 0 ? fromMarch : fromMarch - (daysPerEra - 1)) / daysPerEra;
    const qint64 dayOfEra = fromMarch - era * daysPerEra;
    const qint64 yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / (daysPerEra - 1)) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthFromMarch = (5 * dayOfYear + 2) / 153;
    ClockFields fields;
    fields.day = dayOfYear - (153 * monthFromMarch + 2) / 5 + 1;
    fields.month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
    fields.year = yearOfEra + era * 400 + (fields.month <= 2 ? 1 : 0);
    fields.secondOfDay = (msecs - days * msecsPerDay) / 1000;
    if (fields.year < 1 || fields.year > 9999) {
        return std::nullopt;
    }
    return fields;
}

// As written() for years beyond 1 to 9999, which only the locale machinery writes.
QString writtenByLocale(const QDateTime& time, bool utc) {
    return time.toString(utc ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")
                             : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
}

} // namespace

std::optional<WrittenDateTime> readDateTime(QStringView text, DateTimeForm form) {
    std::optional<Fields> fields = readCommonShape(text);
    if (!fields) {
        TextScan scan(text);
        fields = readFields(scan, rulesOf(form));
    }
    if (!fields) {
        return std::nullopt;
    }
    const QDate date(fields->year, fields->month, fields->day);
    if (!date.isValid() ||
        !QTime::isValid(fields->hour, fields->minute, fields->second, fields->millisecond)) {
        return WrittenDateTime{QDateTime(), fields->hasTime, fields->offsetSeconds};
    }
    // From the count of milliseconds: the same UTC date-time as from the date and the time, without
    // the calendar's round trip that building it from them takes.
    constexpr qint64 unixEpochDay = 2440588;
    constexpr qint64 msecsPerDay = qint64{24} * 60 * 60 * 1000;
    const qint64 msecs =
        (date.toJulianDay() - unixEpochDay) * msecsPerDay +
        ((fields->hour * 60 + fields->minute) * 60 + fields->second) * qint64{1000} +
        fields->millisecond;
    return WrittenDateTime{QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), fields->hasTime,
                           fields->offsetSeconds};
}

std::optional<QDateTime> parseDateTime(QStringView text, DateTimeForm form) {
    const std::optional<WrittenDateTime> written = readDateTime(text, form);
    if (!written || !written->fields.isValid()) {
        return std::nullopt;
    }
    if (!written->offsetSeconds) {
        return QDateTime(written->fields.date(), written->fields.time(), Qt::LocalTime);
    }
    return written->fields.addSecs(-*written->offsetSeconds);
}

QString formatInternetDateTime(const QDateTime& instant) {
    if (!instant.isValid()) {
        return {};
    }
    if (const std::optional<ClockFields> fields = fieldsOfMSecs(instant.toMSecsSinceEpoch())) {
        return written(*fields, true);
    }
    return writtenByLocale(instant.toUTC(), true);
}

QString formatLocalDateTime(const QDateTime& time) {
    if (!time.isValid()) {
        return {};
    }
    // A time in UTC or at a fixed offset has its own fields a known distance from its
    // milliseconds; one in a zone's local time is left to QDateTime, which knows the zone's rules.
    const Qt::TimeSpec kind = time.timeSpec();
    if (kind == Qt::UTC || kind == Qt::OffsetFromUTC) {
        const qint64 shift = kind == Qt::UTC ? 0 : qint64{time.offsetFromUtc()} * 1000;
        if (const std::optional<ClockFields> fields =
                fieldsOfMSecs(time.toMSecsSinceEpoch() + shift)) {
            return written(*fields, false);
        }
        return writtenByLocale(time, false);
    }
    const QDate date = time.date();
    if (date.year() < 1 || date.year() > 9999) {
        return writtenByLocale(time, false);
    }
    const QTime clock = time.time();
    return written({date.year(), date.month(), date.day(),
                    (clock.hour() * 60 + clock.minute()) * 60 + clock.second()},
                   false);
}

std::optional<RecordingStamp> findRecordingStamp(const QString& value) {
    // "YYYY-MM-DDTHH:MM:SS": the local date and time a stamp starts with.
    constexpr qsizetype stampLength = 19;
    TextScan scan(value);
    for (qsizetype at = 0; at + stampLength < value.size(); ++at) {
        scan.moveTo(at);
        if (const std::optional<Fields> fields = readFields(scan, stampRules)) {
            return RecordingStamp{
                value.sliced(at, stampLength),
                value.sliced(fields->zoneStart, fields->zoneEnd - fields->zoneStart)};
        }
    }
    return std::nullopt;
}

std::optional<int> zoneOffsetSeconds(QStringView zone) {
    TextScan scan(zone);
    std::optional<int> offset;
    if (!readZone(scan, internetRules, offset) || !scan.atEnd()) {
        return std::nullopt;
    }
    return offset;
}

QString zoneOffsetText(int seconds) {
    const int minutes = std::abs(seconds) / 60;
    const std::array<char16_t, 6> text{
        seconds < 0 ? u'-' : u'+',          char16_t(u'0' + minutes / 600 % 10),
        char16_t(u'0' + minutes / 60 % 10), u':',
        char16_t(u'0' + minutes % 60 / 10), char16_t(u'0' + minutes % 10)};
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

QString utcOffsetText(int seconds) {
    if (seconds == 0) {
        return QStringLiteral("UTC");
    }
    // A true minus sign for the reader's eye.
    QString text = QStringLiteral("UTC") + zoneOffsetText(seconds);
    if (seconds < 0) {
        text[3] = QChar(0x2212);
    }
    return text;
}

} // namespace dalvane::core
