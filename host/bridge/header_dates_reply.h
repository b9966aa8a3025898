#pragma once

#include "core/header_dates.h"
#include "platform/files/regular_file.h"

namespace dalvane::host {

// The dates in the header of the movie open as `file`, as a read that asks for them answers them:
// every creation time, every date text with the moment it names and why a new one cannot go into
// it, and why nothing can be written into the movie at all (no header, a compressed one, or a file
// whose modification time could not be put back after the write).
core::HeaderDates headerDatesOf(const files::RegularFile& file);

} // namespace dalvane::host
