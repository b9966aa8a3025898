#pragma once

#include "platform/media/movie_metadata_reader.h"

#include <vector>

namespace dalvane::media {

// Items gathered per format while the boxes are walked in file order.
struct FormatItems {
    std::vector<MetadataItem> quickTimeMetadata;
    std::vector<MetadataItem> iTunes;
    std::vector<MetadataItem> quickTimeUserData;
    std::vector<MetadataItem> isoUserData;

    // The formats that have items, in their fixed order.
    std::vector<MetadataFormat> takeFormats();
};

} // namespace dalvane::media
