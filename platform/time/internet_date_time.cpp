#include "platform/time/internet_date_time.h"

namespace dalvane::time {

namespace {

// Reads exactly `width` ASCII digits at `pos`. QChar::isDigit() would also take other scripts'
// digits, which no writer of this form produces.
std::optional<int> digits(QStringView text, qsizetype pos, int width) {
    if (pos + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (qsizetype i = pos; i < pos + width; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        value = value * 10 + (c - u'0');
    }
    return value;
}

bool hasAt(QStringView text, qsizetype pos, char16_t c) {
    return pos < text.size() && text[pos].unicode() == c;
}

// The zone part after the seconds: its offset from UTC in seconds, east positive.
std::optional<int> zoneOffsetSeconds(QStringView zone) {
    if (zone == u"Z") {
        return 0;
    }
    if (zone.size() != 5 && zone.size() != 6) {
        return std::nullopt;
    }
    const char16_t sign = zone[0].unicode();
    if (sign != u'+' && sign != u'-') {
        return std::nullopt;
    }
    const bool withColon = zone.size() == 6;
    if (withColon && !hasAt(zone, 3, u':')) {
        return std::nullopt;
    }
    const auto hours = digits(zone, 1, 2);
    const auto minutes = digits(zone, withColon ? 4 : 3, 2);
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    const int seconds = (*hours * 60 + *minutes) * 60;
    return sign == u'+' ? seconds : -seconds;
}

} // namespace

std::optional<QDateTime> parseInternetDateTime(QStringView text) {
    // YYYY-MM-DDTHH:MM:SS is 19 characters; the zone follows.
    constexpr qsizetype clockLength = 19;
    if (text.size() <= clockLength || !hasAt(text, 4, u'-') || !hasAt(text, 7, u'-') ||
        !hasAt(text, 10, u'T') || !hasAt(text, 13, u':') || !hasAt(text, 16, u':')) {
        return std::nullopt;
    }
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    const auto offset = zoneOffsetSeconds(text.mid(clockLength));
    if (!year || !month || !day || !hour || !minute || !second || !offset) {
        return std::nullopt;
    }
    // QDate and QTime check the calendar (31 April, 29 February of a common year) and the clock;
    // a leap second (:60) is refused along with the rest.
    const QDate date(*year, *month, *day);
    const QTime clock(*hour, *minute, *second);
    if (!date.isValid() || !clock.isValid()) {
        return std::nullopt;
    }
    return QDateTime(date, clock, Qt::UTC).addSecs(-*offset);
}

QString formatInternetDateTime(const QDateTime& instant) {
    if (!instant.isValid()) {
        return {};
    }
    return instant.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
}

} // namespace dalvane::time
