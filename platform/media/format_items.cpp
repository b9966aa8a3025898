/*
 * Keeps four lists, one per format, under a single count, so many items in one format also use up
 * the room of the others. The two flags outlive takeFormats, which resets just the lists and the
 * count.
 */
#include "platform/media/format_items.h"

#include <utility>

namespace dalvane::media {

FormatItems::FormatItems(ItemLimits limits)
    : m_limits(limits) {}

// Asking leaves a mark: a false answer sets the dropped flag, so ask only with an item at hand.
bool FormatItems::hasRoom() {
    if (m_count < m_limits.maxItems) {
        return true;
    }
    m_itemsDropped = true;
    return false;
}

bool FormatItems::add(Format format, MetadataItem item) {
    if (!hasRoom()) {
        return false;
    }
    // A value of exactly the limit stays whole and does not set the flag.
    if (item.value && item.value->size() > m_limits.maxValueLength) {
        item.value->truncate(m_limits.maxValueLength);
        m_valueCut = true;
    }
    switch (format) {
    case Format::QuickTimeMetadata:
        m_quickTimeMetadata.push_back(std::move(item));
        break;
    case Format::ITunes:
        m_iTunes.push_back(std::move(item));
        break;
    case Format::QuickTimeUserData:
        m_quickTimeUserData.push_back(std::move(item));
        break;
    case Format::IsoUserData:
        m_isoUserData.push_back(std::move(item));
        break;
    }
    ++m_count;
    return true;
}

std::vector<MetadataFormat> FormatItems::takeFormats() {
    std::vector<MetadataFormat> formats;
    // The exchange leaves the member list empty, ready for further items.
    const auto add = [&formats](QLatin1String identifier, std::vector<MetadataItem>& items) {
        if (!items.empty()) {
            formats.push_back({QString(identifier), std::exchange(items, {})});
        }
    };
    add(formats::quickTimeMetadata, m_quickTimeMetadata);
    add(formats::iTunes, m_iTunes);
    add(formats::quickTimeUserData, m_quickTimeUserData);
    add(formats::isoUserData, m_isoUserData);
    m_count = 0;
    return formats;
}

} // namespace dalvane::media
