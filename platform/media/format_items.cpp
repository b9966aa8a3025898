#include "platform/media/format_items.h"

#include <utility>

namespace dalvane::media {

std::vector<MetadataFormat> FormatItems::takeFormats() {
    std::vector<MetadataFormat> formats;
    const auto add = [&formats](QLatin1String identifier, std::vector<MetadataItem>& items) {
        if (!items.empty()) {
            formats.push_back({QString(identifier), std::exchange(items, {})});
        }
    };
    add(formats::quickTimeMetadata, quickTimeMetadata);
    add(formats::iTunes, iTunes);
    add(formats::quickTimeUserData, quickTimeUserData);
    add(formats::isoUserData, isoUserData);
    return formats;
}

} // namespace dalvane::media
