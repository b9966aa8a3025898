#pragma once

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"

namespace dalvane::media {

// `moov/udta`: QuickTime user data (©xxx text and other atoms), ISO and 3GPP user data boxes,
// and the `meta` boxes it may hold.
class UserDataParser {
public:
    UserDataParser(BoxSource& source, FormatItems& items);

    void parse(const Box& udta);

private:
    void readQuickTimeText(const Box& atom);
    void readIsoUserData(const Box& box);
    std::optional<QString> isoUserDataValue(const Box& box);

    BoxSource& m_source;
    FormatItems& m_items;
};

} // namespace dalvane::media
