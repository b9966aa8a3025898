#pragma once

#include "kit/command_line.h"

#include <QString>

namespace dalvane::kit {

// Where every program built on the kit keeps its main interface file: a resource of the program.
inline const QString mainInterfacePath = QStringLiteral(":/kit/main_interface.json");

// Runs the application from its main interface file and returns the exit code for exit():
//   0. answers --help and --version on standard output and returns 0 without any window;
//   1. creates the application object from the arguments; a command line that misuses the
//      options is reported on standard error with the usage line, and 2 is returned;
//   2. reads the main interface file and creates its delegate and its window by class name; the
//      application's icon is the icon theme's icon named like the desktop file, or else the
//      program's resource :/kit/application_icon.svg;
//   3. sets the delegate's outlet to the window when the file connects one;
//   4. calls the window's awakeFromNib(), fits its frame onto the screen it opens on and shows it;
//   5. runs the event loop, whose first turn calls the delegate's applicationDidFinishLaunching()
//      and then sends the application object a QFileOpenEvent for each file or folder on the
//      command line (absolute; one that does not exist is reported on standard error instead);
//   6. ends the loop when the last window has closed and the delegate's
//      applicationShouldTerminateAfterLastWindowClosed() answers true.
// When start-up fails (an invalid interface file, a class the program does not have, a failure
// thrown by the delegate or the window) it writes why to standard error and returns 1.
// `description` names the program in what it prints; without a name, the program file's is used.
int applicationMain(int argc, char** argv, const ProgramDescription& description = {});

} // namespace dalvane::kit
