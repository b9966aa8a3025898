#pragma once

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"

namespace dalvane::media {

// `moov/udta`: QuickTime user data (©xxx text and other atoms), ISO and 3GPP user data boxes,
// and the `meta` boxes it may hold. Given somewhere to put them, also the dates of its XMP packet
// (`XMP_`) and the zone of GoPro's settings (`GPMF`), which are items of their own as well.
class UserDataParser {
public:
    UserDataParser(BoxSource& source, FormatItems& items,
                   std::vector<Evidence>* evidence = nullptr);

    void parse(const Box& udta);

private:
    void readQuickTimeText(const Box& atom);
    void readIsoUserData(const Box& box);
    std::optional<QString> isoUserDataValue(const Box& box);
    void readEvidence(const Box& box);

    BoxSource& m_source;
    FormatItems& m_items;
    std::vector<Evidence>* m_evidence;
};

} // namespace dalvane::media
