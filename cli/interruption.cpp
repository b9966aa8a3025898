#include "cli/interruption.h"

#include <csignal>

namespace dalvane::cli {

namespace {

volatile std::sig_atomic_t interrupted = 0;

void noteInterruption(int /*signal*/) {
    interrupted = 1;
}

} // namespace

void catchInterruption() {
    struct sigaction action {};
    action.sa_handler = &noteInterruption;
    sigemptyset(&action.sa_mask);
    // The handler is used once; the next SIGINT has its usual effect. Reads and writes in progress
    // are resumed, not failed.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool interruptionRequested() {
    return interrupted != 0;
}

} // namespace dalvane::cli
