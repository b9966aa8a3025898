#pragma once

#include "core/recording_adjustment.h"
#include "core/recording_date.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace dalvane::core {

// Why a moment can be no file date whatever the disk: no file system keeps one before 1601, and
// none more than a day ahead is ever set.
enum class DateRefusal { None, BeforeFileTimes, InTheFuture };

// What a batch would do with one of a movie's dates.
struct DateVerdict {
    // Whether the date agrees with the moment to the second.
    bool same = false;
    // Whether a batch sets it: it differs, and neither the disk nor the moment refuses it.
    bool canChange = false;
    // Whether the date can take the moment at all, and if not why in a user's words: the disk's
    // answer where it refuses, else the moment's refusal. Absent when the host did not say and
    // nothing refuses it, which counts as able.
    std::optional<bool> possible;
    std::optional<QString> whyNot;

    friend bool operator==(const DateVerdict&, const DateVerdict&) = default;
};

// What a plan makes of one reading of a movie: the moment it writes, and for each date what a
// batch would do and why. Made by verdictOf() alone; the reading is never changed for it.
struct MovieVerdict {
    // The recording the plan writes: the one read, or the candidate chosen, moved by the shift.
    // Nothing without one.
    std::optional<RecordingDate> recording;
    // The recording the plan started from, as read or chosen, before any shift
    // ("YYYY-MM-DDTHH:MM:SS±HH:MM"); empty without one.
    QString recordedText;
    // Where the plan moved the moment or chose it: its adjustment.
    std::optional<RecordingAdjustment> adjustment;
    // Whether independent dates of the movie disagree, and which; a candidate chosen settles it.
    bool conflict = false;
    QString conflictText;
    DateRefusal refusal = DateRefusal::None;
    DateVerdict creationDate;
    // Only for a movie read with its modification time.
    std::optional<DateVerdict> modificationTime;
    // Only for a movie read with its header's dates: whether every one of them already names the
    // moment, whether a batch writes it into them, and why nothing can be written into the movie.
    std::optional<DateVerdict> movieHeader;

    // The text a change sends: the moment's local date and time immediately followed by its
    // offset. Empty without a recording.
    QString recordingText() const;
    // The instant of recordedText; invalid without a recording.
    QDateTime recordedInstant() const {
        return recording ? recording->instant.addSecs(adjustment ? -adjustment->shift.seconds : 0)
                         : QDateTime();
    }
    // Whether the moment written rests on an assumption (RecordingDate::assumed).
    bool assumed() const { return recording && recording->assumed; }
    // Whether a batch would set any of the dates.
    bool canChangeAnyDate() const {
        return creationDate.canChange || (modificationTime && modificationTime->canChange) ||
               (movieHeader && movieHeader->canChange);
    }
    // Whether a batch changes this movie: a date to set, and a moment to send.
    bool canChange() const { return canChangeAnyDate() && !recordingText().isEmpty(); }
    // Why neither date changes although the moment differs: why the creation date cannot take it,
    // and for a movie read with its modification time, why that cannot either; for one read with
    // its header's dates, why nothing can be written into it.
    QString cannotChangeReason() const;
};

} // namespace dalvane::core
