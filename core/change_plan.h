#pragma once

#include "core/date_targets.h"
#include "core/file_record.h"

#include <QString>
#include <optional>

namespace dalvane::core {

struct PlannedChange {
    QString path;
    // The recording date text immediately followed by its offset, as it is sent to the host.
    QString newDate;
    // The identity of the file as it was read; empty when the host did not tell it.
    QString expectedIdentity;
    // The dates that get the new date: each one that differs from it and can be set.
    DateTargets targets;
};

// The change a batch makes for this record: a movie whose record can change gets its recording
// text, for the dates that can change; any other, none.
std::optional<PlannedChange> planChange(const QString& path, const FileRecord& record);

} // namespace dalvane::core
