#pragma once

#include <QStringList>

namespace dalvane::cli {

class Console;

// Carries out one command line, `arguments` without the program name, and returns the exit status:
// 0 when everything asked was done, 1 when some movie or folder failed, 2 for bad usage.
// Needs a QCoreApplication; runs its own event loop until the work is done.
int run(const QStringList& arguments, Console& console);

} // namespace dalvane::cli
