#pragma once

namespace dalvane::files {

// The one way a movie or a file beside it is opened for reading: without following a link in the
// last component of `path`, without blocking (a pipe put in the file's place answers at once) and,
// where the kernel allows it (to the file's owner), without moving the file's access time: reading
// a movie is not using it. The descriptor closes on exec; -1 and errno when the open fails, ELOOP
// for a link.
int openNoFollow(const char* path);

// The same for a path a user named: a link named directly is what the user chose, so it is
// resolved once, deliberately, and its target opened as above; a link put in the resolved name's
// place after that fails with ELOOP. Most paths name no link, and pay for no resolving.
int openNamedNoFollow(const char* path);

} // namespace dalvane::files
