#pragma once

#include "core/clock_shift.h"
#include "core/evidence_resolver.h"
#include "core/file_record.h"
#include "core/planned_record.h"
#include "core/recording_adjustment.h"

#include <QHash>
#include <QString>
#include <optional>

namespace dalvane::ui {

// What the user set for the next batch beyond the movies' own dates: one shift of the camera's
// clock, for every selected movie or for those of one camera (an anchored shift), and the
// candidate chosen among each movie's evidence. The records stay as they were read; this only says
// how the plan sees each one.
class RecordingAdjustments {
public:
    // The adjustment the plan makes to the movie at `path` read as `read`.
    core::RecordingAdjustment of(const QString& path, const core::FileRecord& read) const;

    // A shift and the movies it moves.
    void setShift(core::ShiftReach reach);
    void clearShift() { setShift({}); }
    const core::ClockShift& shift() const { return m_reach.shift; }
    // Set for an anchored shift whose movie names its camera.
    const std::optional<QString>& camera() const { return m_reach.camera; }

    // Without a candidate, the movie's choice is undone.
    void choose(const QString& path, std::optional<core::RecordingEvidence> candidate);
    // Every choice is forgotten: the selection they were made for has changed.
    void forgetChoices() { m_chosen.clear(); }
    bool hasChoices() const { return !m_chosen.isEmpty(); }

private:
    core::ShiftReach m_reach;
    QHash<QString, core::RecordingEvidence> m_chosen;
};

} // namespace dalvane::ui
