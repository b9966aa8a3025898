#pragma once

#include <QtGlobal>
#include <optional>

namespace dalvane::files {

// Whether the start of the open file is in the system's memory, asked without reading it (a read,
// even one told not to wait, would start the system's read-ahead of megabytes). A movie read or
// written lately is; one on a disk just plugged in is not, and its read will wait for the disk.
// Nothing when the system cannot tell.
std::optional<bool> startIsInMemory(int descriptor, qint64 size);

// Tells the system that the descriptor is read a few blocks at a time, far apart, so that it reads
// only those from the disk and not the megabytes around them.
void adviseScatteredReads(int descriptor);

} // namespace dalvane::files
