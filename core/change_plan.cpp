/*
 * Turns a record's verdict into the change to send, or into nothing when the verdict allows none.
 */
#include "core/change_plan.h"

namespace dalvane::core {

std::optional<PlannedChange> planChange(const QString& path, const FileRecord& record) {
    const MovieVerdict& verdict = record.verdict;
    if (!verdict.canChange()) {
        return std::nullopt;
    }
    // A modification time or header without a verdict of its own is left out of the targets.
    return PlannedChange{
        path, verdict.recordingText(), record.fileIdentity.value_or(QString()),
        DateTargets{verdict.creationDate.canChange,
                    verdict.modificationTime && verdict.modificationTime->canChange,
                    verdict.movieHeader && verdict.movieHeader->canChange}};
}

} // namespace dalvane::core
