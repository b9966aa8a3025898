// Preloaded into a program to observe its first frame from outside: the first buffer swap on
// any GL surface, through GLX or EGL, is the moment a frame reaches the display. The wall-clock
// time when that swap returns is written as seconds since the epoch to the file named by
// FIRST_SWAP_FILE, and the program then exits at once, so that a benchmark can start the next one.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <unistd.h>

namespace {

std::atomic_flag reported = ATOMIC_FLAG_INIT;

void reportAndExit() {
    if (reported.test_and_set()) {
        return;
    }
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (const char* path = std::getenv("FIRST_SWAP_FILE")) {
        if (std::FILE* file = std::fopen(path, "w")) {
            std::fprintf(file, "%lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            std::fclose(file);
        }
    }
    _exit(0);
}

template <typename Function>
Function next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

void glXSwapBuffers(void* display, unsigned long drawable) {
    static const auto swap = next<void (*)(void*, unsigned long)>("glXSwapBuffers");
    swap(display, drawable);
    reportAndExit();
}

unsigned int eglSwapBuffers(void* display, void* surface) {
    static const auto swap = next<unsigned int (*)(void*, void*)>("eglSwapBuffers");
    const unsigned int swapped = swap(display, surface);
    reportAndExit();
    return swapped;
}

} // extern "C"
