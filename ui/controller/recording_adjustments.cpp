/*
 * Combines the one shift kept for the batch with the choice kept per path into a single movie's
 * adjustment, leaving each part at its default when it does not apply.
 */
#include "ui/controller/recording_adjustments.h"

namespace dalvane::ui {

core::RecordingAdjustment RecordingAdjustments::of(const QString& path,
                                                   const core::FileRecord& read) const {
    core::RecordingAdjustment adjustment;
    if (m_reach.moves(read)) {
        adjustment.shift = m_reach.shift;
    }
    const auto chosen = m_chosen.constFind(path);
    if (chosen != m_chosen.constEnd()) {
        adjustment.chosen = *chosen;
    }
    return adjustment;
}

void RecordingAdjustments::setShift(core::ShiftReach reach) {
    m_reach = std::move(reach);
    // A shift of zero seconds moves nothing, so its camera goes too and camera() names none after
    // clearShift().
    if (m_reach.shift.seconds == 0) {
        m_reach.camera.reset();
    }
}

void RecordingAdjustments::choose(const QString& path,
                                  std::optional<core::RecordingEvidence> candidate) {
    if (candidate) {
        m_chosen.insert(path, *candidate);
    } else {
        m_chosen.remove(path);
    }
}

} // namespace dalvane::ui
