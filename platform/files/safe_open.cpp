/*
 * Opens files read-only without following a final link, retrying only on the errno value that
 * calls for it.
 */
#include "platform/files/safe_open.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>

namespace dalvane::files {

namespace {

struct FreeDeleter {
    void operator()(char* memory) const { std::free(memory); }
};

} // namespace

int openNoFollow(const char* path) {
    constexpr int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW;
#ifdef O_NOATIME
    const int descriptor = ::open(path, flags | O_NOATIME);
    // EPERM is how the kernel refuses O_NOATIME to a non-owner; any other error, ELOOP included,
    // goes back with errno as it is.
    if (descriptor >= 0 || errno != EPERM) {
        return descriptor;
    }
#endif
    return ::open(path, flags);
}

int openNamedNoFollow(const char* path) {
    const int descriptor = openNoFollow(path);
    if (descriptor >= 0 || errno != ELOOP) {
        return descriptor;
    }
    const std::unique_ptr<char, FreeDeleter> resolved(::realpath(path, nullptr));
    // realpath() has set errno for the caller to read.
    if (!resolved) {
        return -1;
    }
    return openNoFollow(resolved.get());
}

} // namespace dalvane::files
