#pragma once

namespace dalvane::cli {

// Ctrl-C as a request to stop between movies rather than a kill in the middle of one: a row is
// never left half-printed and a creation date being written is written whole. A second Ctrl-C ends
// the program at once, for a read that never returns.
void catchInterruption();
bool interruptionRequested();

// The exit status of a program that SIGINT stopped, as shells report it.
inline constexpr int interruptedExitCode = 130;

} // namespace dalvane::cli
