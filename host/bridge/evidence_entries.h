#pragma once

#include "core/messages.h"
#include "platform/media/movie_metadata_reader.h"

namespace dalvane::host {

// A date the movie reader or the sidecar reader found, as the channel carries it: its kind, its
// text as found.
core::EvidenceEntry evidenceEntry(const media::Evidence& found);

} // namespace dalvane::host
