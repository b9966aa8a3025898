#include "core/date_time.h"

#include <QRegularExpression>
#include <QTime>
#include <QTimeZone>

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

bool isInternetForm(const QRegularExpressionMatch& match) {
    const auto is = [&match](QStringView group, QStringView text) {
        return match.capturedView(group) == text;
    };
    const QStringView zone = match.capturedView(u"zone");
    const bool zoneWritten =
        zone == u"Z" || (!zone.startsWith(u' ') && match.hasCaptured(u"zoneMinutes") &&
                         number(match, u"zoneHours") <= 23 && number(match, u"zoneMinutes") <= 59);
    return match.capturedView(u"year").size() == 4 && match.capturedView(u"year")[0].isDigit() &&
           is(u"dateSep1", u"-") && is(u"dateSep2", u"-") && is(u"timeSep", u"T") &&
           is(u"clockSep1", u":") && is(u"clockSep2", u":") && match.hasCaptured(u"second") &&
           !match.hasCaptured(u"fraction") && zoneWritten;
}

} // namespace

std::optional<QDateTime> parseDateTime(QStringView text, DateTimeForm form) {
    const QRegularExpressionMatch match = grammar().match(text);
    if (!match.hasMatch() || (form == DateTimeForm::Internet && !isInternetForm(match))) {
        return std::nullopt;
    }
    // Only milliseconds are kept; nothing downstream looks below the second.
    const QString fraction = match.captured(u"fraction");
    const int millisecond =
        fraction.isEmpty() ? 0 : fraction.leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QDate date(number(match, u"year"), number(match, u"month"), number(match, u"day"));
    const QTime time(number(match, u"hour"), number(match, u"minute"), number(match, u"second"),
                     millisecond);
    if (!date.isValid() || !time.isValid()) {
        return std::nullopt;
    }
    if (!match.hasCaptured(u"zone")) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    QDateTime instant(date, time, Qt::UTC);
    if (match.hasCaptured(u"sign")) {
        const int offsetSeconds =
            (number(match, u"zoneHours") * 60 + number(match, u"zoneMinutes")) * 60;
        instant =
            instant.addSecs(match.capturedView(u"sign") == u"-" ? offsetSeconds : -offsetSeconds);
    }
    return instant;
}

// Written digit by digit: QDateTime::toString() goes through the locale machinery, a noticeable
// part of a folder's read when every movie's answer carries a date or two.
QString formatInternetDateTime(const QDateTime& instant) {
    if (!instant.isValid()) {
        return {};
    }
    const QDateTime utc = instant.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    if (date.year() < 1 || date.year() > 9999) {
        return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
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
    put(11, time.hour(), 2);
    put(14, time.minute(), 2);
    put(17, time.second(), 2);
    return QString::fromLatin1(text, qsizetype(sizeof text) - 1);
}

std::optional<RecordingStamp> findRecordingStamp(const QString& value) {
    static const QRegularExpression stamp(
        QStringLiteral(R"(([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}))"
                       R"((?:[.,][0-9]+)?(Z|[+\-][0-9]{2}:?[0-9]{2}))"));
    const QRegularExpressionMatch match = stamp.match(value);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    return RecordingStamp{match.captured(1), match.captured(2)};
}

} // namespace dalvane::core
