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

// The record as a plan with `adjustment` sees it: the recording date is the chosen candidate's
// moment (or the one read) moved by the shift, written with the zone it was read in, and every
// date of the file is judged against that moment. Without an adjustment, or without a moment to
// adjust, the record is returned as it was read.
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

    // The shift that takes the anchor, as the plan has it before any shift, to the moment it
    // truly was, over the movies of its camera; nothing when the anchor has no recording date.
    static std::optional<ShiftReach> anchoredOn(const FileRecord& anchor, const AnchorTime& truly);
};

// The movies of `records` a shift anchored on `anchorPath` moves (see ShiftReach).
QStringList anchorScope(const QList<std::pair<QString, FileRecord>>& records,
                        const QString& anchorPath);

} // namespace dalvane::core
