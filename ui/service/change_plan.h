#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>
#include <utility>

namespace dalvane::ui {

struct PlannedChange {
    QString path;
    // The recording date text immediately followed by its offset, as it is sent to the host.
    QString newDate;
};

// The changes a batch makes for these records, in their order: every movie whose record can change
// and has a recording date text gets that text followed by its offset (nothing when absent).
QList<PlannedChange> planChanges(const QList<std::pair<QString, QVariantMap>>& records);

} // namespace dalvane::ui
