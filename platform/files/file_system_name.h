#pragma once

#include <QString>

namespace dalvane::files {

// The name a user knows a file system by, from the type number statfs() reports for it; empty when
// the number is not one of the common ones.
QString fileSystemName(unsigned long statfsType);

} // namespace dalvane::files
