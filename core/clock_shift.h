#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace dalvane::core {

// How far a camera's clock was off: a signed number of seconds added to the recording moment of
// every movie it applies to. It is elapsed time, so a shift across a change to or from daylight
// saving time moves a moment by exactly as many seconds as it says.
struct ClockShift {
    qint64 seconds = 0;

    // "+01:00:00", "-00:30:15": the form the command line takes and the journal shows.
    QString text() const;
    // "+ 1 h", "− 30 min 15 s": what a row says beside the recording it moves.
    QString spokenText() const;

    // "±HH:MM" or "±HH:MM:SS" (hours of one to six digits; minutes and seconds below 60); nothing
    // for any other text. A missing sign is a plus.
    static std::optional<ClockShift> fromText(QStringView text);
    // A camera set to the zone `cameraOffsetSeconds` east of UTC while its owner was in the zone
    // `trueOffsetSeconds` east: its clock read the camera zone's time, so its movies move by the
    // difference.
    static ClockShift betweenZones(int cameraOffsetSeconds, int trueOffsetSeconds);
    // The shift that takes a movie recorded at `recorded` to the moment it truly was.
    static ClockShift between(const QDateTime& recorded, const QDateTime& truly);

    friend bool operator==(const ClockShift&, const ClockShift&) = default;
};

// One movie's true local time as the user knows it: "YYYY-MM-DDTHH:MM:SS", optionally followed by
// its offset ("Z", "±HH:MM"). Without an offset it is read in the zone of the movie's own recording
// date.
struct AnchorTime {
    QDateTime localDateTime;
    std::optional<int> offsetSeconds;

    // Nothing for a text of any other form, or a date or time out of its range.
    static std::optional<AnchorTime> fromText(QStringView text);
    // The instant it names, for a movie whose recording date was written with the offset
    // `recordingOffsetSeconds` east of UTC.
    QDateTime moment(int recordingOffsetSeconds) const;
};

} // namespace dalvane::core
