#include "core/date_time.h"

#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>
#include <algorithm>
#include <cstdlib>

namespace dalvane::core {

namespace {

// The separators are captured too, so that the internet form can be told apart within the same
// grammar instead of a second one.
const QRegularExpression& grammar() {
    static const QRegularExpression expression(QStringLiteral(
        R"(^(?<year>[+-]?\d{4,6})(?<dateSep1>-?)(?<month>\d\d)(?<dateSep2>-?)(?<day>\d\d))"
        R"((?:(?<timeSep>[ T])(?<hour>\d\d)(?:(?<clockSep1>:?)(?<minute>\d\d))"
        R"((?:(?<clockSep2>:?)(?<second>\d\d)(?:[.,](?<fraction>\d+))?)?)?)"
        R"((?<zone> ?[zZ]| ?(?<sign>[-+])(?<zoneHours>\d\d)(?::?(?<zoneMinutes>\d\d))?)?)?$)"));
    return expression;
}

int number(const QRegularExpressionMatch& match, QStringView group) {
    const QStringView digits = match.capturedView(group);
    return digits.isEmpty() ? 0 : digits.toInt();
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
    bool hasZone = false;
    // Added to the local time to give UTC.
    int secondsToUtc = 0;
    bool internetForm = false;
};

// An offset is a time of day: up to 23:59, like any other hour and minute. One beyond it is refused
// by every form, so that a date read is always a date that can be written.
bool isOffsetInRange(int hours, int minutes) {
    return hours <= 23 && minutes <= 59;
}

bool isInternetForm(const QRegularExpressionMatch& match) {
    const auto is = [&match](QStringView group, QStringView text) {
        return match.capturedView(group) == text;
    };
    const QStringView zone = match.capturedView(u"zone");
    const bool zoneWritten =
        zone == u"Z" || (!zone.startsWith(u' ') && match.hasCaptured(u"zoneMinutes"));
    return match.capturedView(u"year").size() == 4 && match.capturedView(u"year")[0].isDigit() &&
           is(u"dateSep1", u"-") && is(u"dateSep2", u"-") && is(u"timeSep", u"T") &&
           is(u"clockSep1", u":") && is(u"clockSep2", u":") && match.hasCaptured(u"second") &&
           !match.hasCaptured(u"fraction") && zoneWritten;
}

std::optional<Fields> grammarFields(QStringView text) {
    const QRegularExpressionMatch match = grammar().match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    // Only milliseconds are kept; nothing downstream looks below the second.
    const QString fraction = match.captured(u"fraction");
    Fields fields{number(match, u"year"),
                  number(match, u"month"),
                  number(match, u"day"),
                  number(match, u"hour"),
                  number(match, u"minute"),
                  number(match, u"second"),
                  fraction.isEmpty() ? 0
                                     : fraction.leftJustified(3, QLatin1Char('0')).left(3).toInt(),
                  match.hasCaptured(u"zone"),
                  0,
                  isInternetForm(match)};
    if (match.hasCaptured(u"sign")) {
        if (!isOffsetInRange(number(match, u"zoneHours"), number(match, u"zoneMinutes"))) {
            return std::nullopt;
        }
        const int offsetSeconds =
            (number(match, u"zoneHours") * 60 + number(match, u"zoneMinutes")) * 60;
        fields.secondsToUtc = match.capturedView(u"sign") == u"-" ? offsetSeconds : -offsetSeconds;
    }
    return fields;
}

// The digits at [at, at + count) as a number, or -1 when any of them is not an ASCII digit.
int digitsAt(QStringView text, qsizetype at, qsizetype count) {
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return -1;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "YYYY-MM-DDTHH:MM:SS" alone or followed by "Z", "+HH:MM", "+HHMM", "-HH:MM" or "-HHMM", read
// without the regular expression: the form of nearly every date a folder's answers carry (each
// creation date, most recording dates). Nothing when the text has any other form, which the
// grammar then reads; where both read a text, they read the same fields.
std::optional<Fields> commonFormFields(QStringView text) {
    const qsizetype size = text.size();
    if (size != 19 && size != 20 && size != 24 && size != 25) {
        return std::nullopt;
    }
    const bool separated = text[4] == u'-' && text[7] == u'-' && text[10] == u'T' &&
                           text[13] == u':' && text[16] == u':';
    Fields fields{digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                  digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    if (!separated || fields.year < 0 || fields.month < 0 || fields.day < 0 || fields.hour < 0 ||
        fields.minute < 0 || fields.second < 0) {
        return std::nullopt;
    }
    if (size == 19) {
        return fields;
    }
    fields.hasZone = true;
    if (size == 20) {
        if (text[19] != u'Z') {
            return std::nullopt;
        }
        fields.internetForm = true;
        return fields;
    }
    const char16_t sign = text[19].unicode();
    const bool colon = size == 25;
    const int zoneHours = digitsAt(text, 20, 2);
    const int zoneMinutes =
        colon ? (text[22] == u':' ? digitsAt(text, 23, 2) : -1) : digitsAt(text, 22, 2);
    if ((sign != u'+' && sign != u'-') || zoneHours < 0 || zoneMinutes < 0 ||
        !isOffsetInRange(zoneHours, zoneMinutes)) {
        return std::nullopt;
    }
    const int offsetSeconds = (zoneHours * 60 + zoneMinutes) * 60;
    fields.secondsToUtc = sign == u'-' ? offsetSeconds : -offsetSeconds;
    fields.internetForm = true;
    return fields;
}

// "YYYY-MM-DDTHH:MM:SS": the local date and time a stamp starts with.
constexpr qsizetype stampLength = 19;

// The number the `count` digits at `at` make; -1 when the text is shorter or any of them is not an
// ASCII digit.
int boundedDigitsAt(QStringView text, qsizetype at, qsizetype count) {
    return at + count <= text.size() ? digitsAt(text, at, count) : -1;
}

// The recording stamp whose local date and time start at `at`, when one does. Read by hand: every
// movie's recording value is searched, and a regular expression costs more than the search.
std::optional<RecordingStamp> stampAt(QStringView text, qsizetype at) {
    const auto is = [text, at](qsizetype offset, char16_t unit) {
        return text[at + offset] == unit;
    };
    if (!(is(4, u'-') && is(7, u'-') && is(10, u'T') && is(13, u':') && is(16, u':')) ||
        digitsAt(text, at, 4) < 0 || digitsAt(text, at + 5, 2) < 0 ||
        digitsAt(text, at + 8, 2) < 0 || digitsAt(text, at + 11, 2) < 0 ||
        digitsAt(text, at + 14, 2) < 0 || digitsAt(text, at + 17, 2) < 0) {
        return std::nullopt;
    }
    // An optional fraction of a second, dropped.
    qsizetype zone = at + stampLength;
    if ((text.sliced(zone).startsWith(u'.') || text.sliced(zone).startsWith(u',')) &&
        boundedDigitsAt(text, zone + 1, 1) >= 0) {
        ++zone;
        while (boundedDigitsAt(text, zone, 1) >= 0) {
            ++zone;
        }
    }
    const QStringView local = text.sliced(at, stampLength);
    if (text.sliced(zone).startsWith(u'Z')) {
        return RecordingStamp{local.toString(), QStringLiteral("Z")};
    }
    if (!text.sliced(zone).startsWith(u'+') && !text.sliced(zone).startsWith(u'-')) {
        return std::nullopt;
    }
    const int hours = boundedDigitsAt(text, zone + 1, 2);
    qsizetype minutesAt = zone + 3;
    if (text.sliced(std::min(minutesAt, text.size())).startsWith(u':')) {
        ++minutesAt;
    }
    const int minutes = boundedDigitsAt(text, minutesAt, 2);
    if (hours < 0 || minutes < 0 || !isOffsetInRange(hours, minutes)) {
        return std::nullopt;
    }
    return RecordingStamp{local.toString(), text.sliced(zone, minutesAt + 2 - zone).toString()};
}

// "YYYY-MM-DDTHH:MM:SS" of `time`'s own fields, and "Z" when `utc`. Written digit by digit:
// QDateTime::toString() goes through the locale machinery, a noticeable part of a folder's read
// when every movie's answer and decision carry a date or two.
QString writtenDateTime(const QDateTime& time, bool utc) {
    if (!time.isValid()) {
        return {};
    }
    const QDate date = time.date();
    const QTime clock = time.time();
    if (date.year() < 1 || date.year() > 9999) {
        return time.toString(utc ? QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")
                                 : QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    }
    char text[] = "0000-00-00T00:00:00Z";
    const auto put = [&text](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i, value /= 10) {
            text[at + i] = char('0' + value % 10);
        }
    };
    put(0, date.year(), 4);
    put(5, date.month(), 2);
    put(8, date.day(), 2);
    put(11, clock.hour(), 2);
    put(14, clock.minute(), 2);
    put(17, clock.second(), 2);
    return QString::fromLatin1(text, qsizetype(sizeof text) - (utc ? 1 : 2));
}

} // namespace

std::optional<QDateTime> parseDateTime(QStringView text, DateTimeForm form) {
    std::optional<Fields> fields = commonFormFields(text);
    if (!fields) {
        fields = grammarFields(text);
    }
    if (!fields || (form == DateTimeForm::Internet && !fields->internetForm)) {
        return std::nullopt;
    }
    const QDate date(fields->year, fields->month, fields->day);
    const QTime time(fields->hour, fields->minute, fields->second, fields->millisecond);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (!fields->hasZone) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    return QDateTime(date, time, Qt::UTC).addSecs(fields->secondsToUtc);
}

QString formatInternetDateTime(const QDateTime& instant) {
    return writtenDateTime(instant.toUTC(), true);
}

QString formatLocalDateTime(const QDateTime& time) {
    return writtenDateTime(time, false);
}

std::optional<RecordingStamp> findRecordingStamp(const QString& value) {
    for (qsizetype at = 0; at + stampLength < value.size(); ++at) {
        if (std::optional<RecordingStamp> stamp = stampAt(value, at)) {
            return stamp;
        }
    }
    return std::nullopt;
}

std::optional<int> zoneOffsetSeconds(QStringView zone) {
    if (zone == u"Z") {
        return 0;
    }
    static const QRegularExpression form(QStringLiteral(R"(^([+-])(\d\d):?(\d\d)$)"));
    const QRegularExpressionMatch match = form.match(zone);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const int hours = match.capturedView(2).toInt();
    const int minutes = match.capturedView(3).toInt();
    if (!isOffsetInRange(hours, minutes)) {
        return std::nullopt;
    }
    const int length = (hours * 60 + minutes) * 60;
    return match.capturedView(1) == u"-" ? -length : length;
}

QString utcOffsetText(int seconds) {
    if (seconds == 0) {
        return QStringLiteral("UTC");
    }
    const int minutes = std::abs(seconds) / 60;
    return QStringLiteral("UTC%1%2:%3")
        .arg(seconds < 0 ? QChar(0x2212) : QChar(u'+'))
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace dalvane::core
