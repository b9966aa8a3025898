#include "core/change_plan.h"

namespace dalvane::core {

std::optional<PlannedChange> planChange(const QString& path, const FileRecord& record) {
    if (!record.canChange()) {
        return std::nullopt;
    }
    return PlannedChange{path, record.recordingText(), record.fileIdentity.value_or(QString()),
                         DateTargets{record.canChangeCreationDate, record.canChangeModificationTime,
                                     record.canChangeMovieHeader}};
}

} // namespace dalvane::core
