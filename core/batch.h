#pragma once

#include <QString>

namespace dalvane::core {

// A new batch id: the time in UTC and a random part, "20261215-070219-3fa9c2", so that ids sort by
// time and a user can type one.
QString newBatchId();
// Letters, digits, '.', '_' and '-', 1 to 64 of them, beginning with a letter or digit.
bool isBatchId(const QString& text);

} // namespace dalvane::core
