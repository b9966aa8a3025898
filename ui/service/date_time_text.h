#pragma once

#include <QDateTime>
#include <QString>

namespace dalvane::ui {

// Reads the date-and-time texts found in movie metadata and in the creation-date answer:
// year (4 to 6 digits, optionally signed), month and day, optionally a time (hours, optional
// minutes, optional seconds with an optional fraction), optionally a zone (Z or a signed offset). A
// text with a zone is that instant in UTC; a text without one is local time. Fields out of their
// range (month 13, hour 25, 30 February) make the text invalid rather than roll over into the next
// unit: a movie that claims such a date has no trustworthy date at all.
//
// Throws DateFormatError for a text that is not such a date.
QDateTime parseDateTimeText(const QString& text);

} // namespace dalvane::ui
