#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

namespace dalvane::time {

// "YYYY-MM-DDTHH:MM:SS" followed by "Z", "+HH:MM", "+HHMM", "-HH:MM" or "-HHMM", read as the
// instant it names, returned in UTC. The form is strict on purpose: a fraction of a second, a
// missing zone or a field out of range is refused rather than guessed at, so that a date the user
// never meant is never written to a file.
std::optional<QDateTime> parseInternetDateTime(QStringView text);

// The instant in UTC with whole seconds, the fraction dropped: "YYYY-MM-DDTHH:MM:SSZ".
// An invalid QDateTime gives an empty string.
QString formatInternetDateTime(const QDateTime& instant);

} // namespace dalvane::time
