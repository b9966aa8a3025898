#pragma once

#include <QString>

namespace dalvane::testing {

// Moves the modification time of `path` (a folder's) an hour back, as if nothing had been added to
// it or taken from it since: a folder that has settled, which a reader of many movies lists.
bool settleFolder(const QString& path);

} // namespace dalvane::testing
