#pragma once

#include "platform/media/box_source.h"

#include <QString>
#include <optional>

namespace dalvane::media {

// The first GPS time of a GoPro telemetry track (sample description `gpmd`), an independent UTC
// clock: its first sample is found through the sample tables and read, up to a bound, and
// nothing else of the media. Nothing for any other track, or when the tables do not lead to a
// sample inside the file.
std::optional<QString> readTelemetryGpsTime(BoxSource& source, const Box& trak);

} // namespace dalvane::media
