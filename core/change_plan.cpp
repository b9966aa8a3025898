#include "core/change_plan.h"

namespace dalvane::core {

QList<PlannedChange> planChanges(const QList<std::pair<QString, FileRecord>>& records) {
    QList<PlannedChange> plan;
    for (const auto& [path, record] : records) {
        if (record.canChange()) {
            plan << PlannedChange{path, record.recordingText(),
                                  record.fileIdentity.value_or(QString())};
        }
    }
    return plan;
}

} // namespace dalvane::core
