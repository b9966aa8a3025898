/*
 * Compares and words the dates read from a movie's header, without changing them. The answers are
 * worked out from the two lists at each call, so nothing needs updating when a list changes.
 */
#include "core/header_dates.h"

#include "core/date_time.h"

namespace dalvane::core {

namespace {

// Compares instants, so 09:30:00.2 and 09:30:00.9 agree; an invalid date equals nothing, not even
// another invalid one.
bool sameSecond(const QDateTime& a, const QDateTime& b) {
    return a.isValid() && b.isValid() && a.toSecsSinceEpoch() == b.toSecsSinceEpoch();
}

} // namespace

bool HeaderDates::holds(const QDateTime& moment) const {
    if (times.isEmpty()) {
        return false;
    }
    for (const Time& time : times) {
        if (!sameSecond(time.time, moment)) {
            return false;
        }
    }
    for (const Text& text : texts) {
        // A text with a leftReason is skipped: no moment can be written into it, so its old date
        // must not make the header look unfinished.
        if (text.leftReason.isEmpty() && !sameSecond(text.moment, moment)) {
            return false;
        }
    }
    return true;
}

QDateTime HeaderDates::movieTime() const {
    for (const Time& time : times) {
        if (time.box == QLatin1String("mvhd")) {
            return time.time;
        }
    }
    return {};
}

QStringList HeaderDates::textsLeft() const {
    QStringList left;
    for (const Text& text : texts) {
        if (!text.leftReason.isEmpty()) {
            left << QStringLiteral("%1 is left as it is: %2").arg(text.identifier, text.leftReason);
        }
    }
    return left;
}

QString HeaderDates::summary() const {
    QStringList parts;
    for (const Time& time : times) {
        parts << time.box + u' ' + formatInternetDateTime(time.time);
    }
    for (const Text& text : texts) {
        parts << text.identifier + u' ' + text.text;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace dalvane::core
