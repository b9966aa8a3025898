#pragma once

#include "core/clock_shift.h"
#include "core/file_record.h"
#include "core/recording_adjustment.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace dalvane::core {

// The verdict on `reading` under a plan with `adjustment`, at `now`. Without an adjustment, or
// without a moment to adjust, the moment is the recording read.
MovieVerdict verdictOf(const FileRecord& reading, const RecordingAdjustment& adjustment,
                       const QDateTime& now);

// The record with the verdict a plan with `adjustment` gives it at `now`; its reading unchanged.
FileRecord plannedRecord(const FileRecord& read, const RecordingAdjustment& adjustment,
                         const QDateTime& now);

// The evidence a user may take as a movie's recording moment instead of what was decided: each
// item that names an instant, in the evidence's order.
QList<RecordingEvidence> candidatesOf(const FileRecord& record);

// A shift of the camera's clock and the movies it moves. A shift found from one movie's true time
// was that camera's error: it moves the movies of the anchor's camera where its metadata names its
// make and model (a movie that names none is then left alone), every movie otherwise. A shift
// given as such moves every movie.
struct ShiftReach {
    ClockShift shift;
    // The anchor's camera; nothing for every movie.
    std::optional<QString> camera;

    bool moves(const FileRecord& read) const { return !camera || read.camera == camera; }

    // The shift that takes the anchor's recording, as its verdict has it (chosen, before any
    // shift), to the moment it truly was, over the movies of its camera; nothing when the anchor
    // has no recording date.
    static std::optional<ShiftReach> anchoredOn(const FileRecord& anchor, const AnchorTime& truly);
};

// The movies of `records` a shift anchored on `anchorPath` moves (see ShiftReach).
QStringList anchorScope(const QList<std::pair<QString, FileRecord>>& records,
                        const QString& anchorPath);

} // namespace dalvane::core
