#pragma once

#include <QByteArray>
#include <QList>

namespace dalvane::cli {

class Console;

// Carries out one command line, `arguments` without the program name as the system gave them, and
// returns the exit status:
// 0 when everything asked was done, 1 when some movie or folder failed, 2 for bad usage.
// Needs a QCoreApplication; runs its own event loop until the work is done.
int run(const QList<QByteArray>& arguments, Console& console);

} // namespace dalvane::cli
