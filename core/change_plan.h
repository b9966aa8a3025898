#pragma once

#include "core/file_record.h"

#include <QList>
#include <QString>
#include <utility>

namespace dalvane::core {

struct PlannedChange {
    QString path;
    // The recording date text immediately followed by its offset, as it is sent to the host.
    QString newDate;
    // The identity of the file as it was read; empty when the host did not tell it.
    QString expectedIdentity;
};

// The changes a batch makes for these records, in their order: every movie whose record can change
// gets its recording text.
QList<PlannedChange> planChanges(const QList<std::pair<QString, FileRecord>>& records);

} // namespace dalvane::core
