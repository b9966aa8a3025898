#pragma once

#include <QString>

namespace dalvane::kit {

// Where every program built on the kit keeps its main interface file: a resource of the program.
inline const QString mainInterfacePath = QStringLiteral(":/kit/main_interface.json");

// Runs the application from its main interface file and returns the exit code for exit():
//   1. creates the application object from the arguments;
//   2. reads the main interface file and creates its delegate and its window by class name;
//   3. sets the delegate's outlet to the window when the file connects one;
//   4. calls the window's awakeFromNib(), fits its frame onto the screen it opens on and shows it;
//   5. runs the event loop, whose first turn calls the delegate's applicationDidFinishLaunching();
//   6. ends the loop when the last window has closed and the delegate's
//      applicationShouldTerminateAfterLastWindowClosed() answers true.
// When start-up fails (an invalid interface file, a class the program does not have, a failure
// thrown by the delegate or the window) it writes why to standard error and returns 1.
int applicationMain(int argc, char** argv);

} // namespace dalvane::kit
