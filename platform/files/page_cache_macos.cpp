/*
 * Turns read-ahead off for one descriptor; whether a file is in memory stays unknown here.
 */
#include "platform/files/page_cache.h"

#include <fcntl.h>

namespace dalvane::files {

std::optional<bool> startIsInMemory(int /*descriptor*/, qint64 /*size*/) {
    return std::nullopt;
}

void adviseScatteredReads(int descriptor) {
    ::fcntl(descriptor, F_RDAHEAD, 0);
}

} // namespace dalvane::files
