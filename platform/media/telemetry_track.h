#pragma once

#include "platform/media/box_source.h"
#include "platform/media/movie_metadata.h"

#include <vector>

namespace dalvane::media {

// The GPS time of a GoPro telemetry track (sample description `gpmd`), an independent UTC clock,
// taken from its first steady fix: a payload whose receiver has a 2D or 3D fix and whose GPS time
// agrees with the next payload's within the track's spacing between payloads. A receiver's first
// readings after it finds its fix can be seconds stale, so the first payload alone is not enough.
// Only the first few payloads are found through the sample tables and read, each up to a bound,
// and nothing else of the media. Adds nothing for any other track, or when the tables do not lead
// to payloads inside the file; adds a note, not a time, when the payloads carry GPS times but none
// is steady.
void readTelemetryGpsTime(BoxSource& source, const Box& trak, std::vector<Evidence>& found);

} // namespace dalvane::media
