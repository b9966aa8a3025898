#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// One in-memory file for the whole run, holding the input as a movie's bytes: rewritten for every
// input, so that a reader opens and reads it as it would a file on disk. Its descriptor.
inline int movieFileHolding(const std::uint8_t* data, std::size_t size) {
    static const int descriptor = ::memfd_create("movie.mov", MFD_CLOEXEC);
    if (descriptor < 0 || ::ftruncate(descriptor, 0) != 0 ||
        ::pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size)) {
        std::abort();
    }
    return descriptor;
}
