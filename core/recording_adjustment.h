#pragma once

#include "core/clock_shift.h"
#include "core/evidence_resolver.h"

#include <optional>

namespace dalvane::core {

// What the user changes of a movie's recording moment beyond what the movie says: the candidate
// chosen among its evidence, and how far its camera's clock was off. It belongs to the plan, not
// to the movie: the record read stays as it was, and without it the plan is that of the record.
struct RecordingAdjustment {
    ClockShift shift;
    // The evidence taken as the recording moment instead of what was decided; one with a moment.
    std::optional<RecordingEvidence> chosen;

    bool isNone() const { return shift.seconds == 0 && !chosen; }

    friend bool operator==(const RecordingAdjustment&, const RecordingAdjustment&) = default;
};

} // namespace dalvane::core
