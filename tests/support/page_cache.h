#pragma once

#include <QString>

namespace dalvane::testing {

// Writes the file's pages to disk and asks the system to drop them from memory, so that the next
// read of it waits for the disk, as on a disk nobody has read since it was plugged in. False when
// the file cannot be opened or the system keeps its pages anyway (say so and skip).
bool evictFromPageCache(const QString& path);

} // namespace dalvane::testing
