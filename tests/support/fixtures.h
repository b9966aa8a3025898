#pragma once

#include <QString>

namespace dalvane::testing {

// The path of one of the committed fixture movies (tests/fixtures), by its file name.
QString fixture(const QString& name);

} // namespace dalvane::testing
