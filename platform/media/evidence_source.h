#pragma once

#include "platform/media/box_source.h"
#include "platform/media/movie_metadata.h"

#include <functional>
#include <vector>

namespace dalvane::media {

// Reads one source of evidence apart from the metadata (BoxSource::EvidenceRead): `read` adds the
// dates it finds. A source that faults adds none of them, only an unread entry of `kind` that says
// why, and the reads after it go on. Whether it added a date (not only a note on why none is used).
bool readEvidenceSource(BoxSource& source, Evidence::Kind kind, std::vector<Evidence>& evidence,
                        const std::function<void(std::vector<Evidence>&)>& read);

} // namespace dalvane::media
