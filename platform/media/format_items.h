#pragma once

#include "platform/media/movie_metadata.h"

#include <vector>

namespace dalvane::media {

// What one movie's record needs is its recording date and what the debug log shows is every item:
// phones and cameras write a few dozen. A crafted file can pack hundreds of thousands into one
// megabyte, each a copy across the channel and into the record, so items past these caps are
// dropped and the drop is reported.
struct ItemLimits {
    std::size_t maxItems = 1000;
    // Longer than any date, make, model or title a camera writes; a longer value is cut.
    qsizetype maxValueLength = 1024;
};

// Items gathered per format while the boxes are walked in file order.
class FormatItems {
public:
    enum class Format { QuickTimeMetadata, ITunes, QuickTimeUserData, IsoUserData };

    explicit FormatItems(ItemLimits limits = {});

    // False, and the item dropped, once the movie holds the most items it may.
    bool add(Format format, MetadataItem item);
    // Whether another item would be taken; once not, the movie counts as having dropped items and
    // parsers stop walking their boxes.
    bool hasRoom();

    bool itemsDropped() const { return m_itemsDropped; }
    bool valueCut() const { return m_valueCut; }
    const ItemLimits& limits() const { return m_limits; }

    // The formats that have items, in their fixed order.
    std::vector<MetadataFormat> takeFormats();

private:
    ItemLimits m_limits;
    std::vector<MetadataItem> m_quickTimeMetadata;
    std::vector<MetadataItem> m_iTunes;
    std::vector<MetadataItem> m_quickTimeUserData;
    std::vector<MetadataItem> m_isoUserData;
    std::size_t m_count = 0;
    bool m_itemsDropped = false;
    bool m_valueCut = false;
};

} // namespace dalvane::media
