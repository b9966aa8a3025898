#include "ui/controller/recording_adjustments.h"

namespace dalvane::ui {

core::RecordingAdjustment RecordingAdjustments::of(const QString& path,
                                                   const core::FileRecord& read) const {
    core::RecordingAdjustment adjustment;
    if (!m_camera || read.camera == m_camera) {
        adjustment.shift = m_shift;
    }
    const auto chosen = m_chosen.constFind(path);
    if (chosen != m_chosen.constEnd()) {
        adjustment.chosen = *chosen;
    }
    return adjustment;
}

void RecordingAdjustments::setShift(core::ClockShift shift, std::optional<QString> camera) {
    m_shift = shift;
    m_camera = shift.seconds == 0 ? std::nullopt : std::move(camera);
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
