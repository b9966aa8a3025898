/*
 * Hands control to the kit together with the name, version and help texts that its command line
 * prints.
 */
#include "kit/application_main.h"

#include <cstdlib>

namespace {

const dalvane::kit::ProgramDescription program{
    QStringLiteral("dalvane"),
    QStringLiteral(DALVANE_VERSION),
    QStringLiteral("Set the creation date of movies to their recording date."),
    QStringLiteral(
        "Each FILE is added to the window as if it had been picked in the file dialog; each "
        "FOLDER\n"
        "adds the movies directly inside it (not those in its subfolders). What is not a movie is\n"
        "left out, and at most ten movies are added, as when picking."),
};

} // namespace

int main(int argc, char* argv[]) {
    // Start-up problems give 1 or 2 here; otherwise this is the event loop's exit code.
    std::exit(dalvane::kit::applicationMain(argc, argv, program));
}
