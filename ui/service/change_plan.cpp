/*
 * Picks the records of a batch that can change and joins each date text to its offset without
 * parsing either.
 */
#include "ui/service/change_plan.h"

#include "ui/service/file_record.h"

namespace dalvane::ui {

QList<PlannedChange> planChanges(const QList<std::pair<QString, QVariantMap>>& records) {
    QList<PlannedChange> plan;
    for (const auto& [path, fileRecord] : records) {
        if (!record::isSet(fileRecord, record::canChangeCreationDate)) {
            continue;
        }
        const QString date = fileRecord.value(record::recordingDateStr).toString();
        // A missing key reads as empty too, so no change consists of an offset alone.
        if (date.isEmpty()) {
            continue;
        }
        plan << PlannedChange{path, date + fileRecord.value(record::timezone).toString()};
    }
    return plan;
}

} // namespace dalvane::ui
