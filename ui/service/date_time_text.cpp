/*
 * Matches the whole text against one grammar, checks the fields through QDate and QTime, and takes
 * a named offset off to reach UTC.
 */
#include "ui/service/date_time_text.h"

#include "ui/service/service_errors.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace dalvane::ui {

QDateTime parseDateTimeText(const QString& text) {
    static const QRegularExpression grammar(QStringLiteral(
        R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d)(?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch()) {
        throw DateFormatError(text);
    }
    const auto number = [&match](int group) {
        // An optional group that did not take part counts as 0, so "2024-05-01 09" is 09:00:00.
        return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt();
    };
    // Only milliseconds are kept; nothing downstream looks below the second.
    const int millisecond =
        match.capturedView(7).isEmpty()
            ? 0
            : match.captured(7).leftJustified(3, QLatin1Char('0')).left(3).toInt();
    const QDate date(number(1), number(2), number(3));
    const QTime time(number(4), number(5), number(6), millisecond);
    if (!date.isValid() || !time.isValid()) {
        throw DateFormatError(text);
    }
    if (match.capturedView(8).isEmpty()) {
        return QDateTime(date, time, Qt::LocalTime);
    }
    QDateTime instant(date, time, Qt::UTC);
    // With Z this group is empty and the fields are already UTC.
    if (!match.capturedView(9).isEmpty()) {
        const int offsetSeconds = (number(10) * 60 + number(11)) * 60;
        // A clock ahead of UTC shows a later time, so a plus offset is subtracted: 09:30+02:00
        // gives 7200 seconds and 07:30 UTC.
        instant = instant.addSecs(match.capturedView(9) == u"-" ? offsetSeconds : -offsetSeconds);
    }
    return instant;
}

} // namespace dalvane::ui
