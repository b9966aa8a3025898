#pragma once

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace dalvane::media {

// Where the children of a `meta` box begin: ISO makes it a full box, QuickTime writes it without
// version and flags. Nothing for a box too short to tell.
std::optional<qint64> metaChildrenBegin(BoxSource& source, const Box& meta);

// A `meta` box: keyed QuickTime metadata (handler `mdta`) or an iTunes item list (`mdir`).
// Other handlers carry nothing this reader shows.
class MetaBoxParser {
public:
    MetaBoxParser(BoxSource& source, FormatItems& items);

    void parse(const Box& meta);

private:
    struct ItemContents {
        // One per `data` atom; absent for an atom too short to hold its type.
        std::vector<std::optional<QString>> values;
        std::optional<QByteArray> mean;
        std::optional<QByteArray> name;
    };

    quint32 handlerType(const Box& hdlr);
    std::vector<QString> readKeys(const Box& keys);
    void readQuickTimeMetadata(const std::vector<QString>& keys, const Box& ilst);
    void readITunes(const Box& ilst);
    ItemContents readItem(const Box& item);
    std::optional<QString> readDataValue(const Box& data);
    std::optional<QByteArray> readLongFormName(const Box& box);

    BoxSource& m_source;
    FormatItems& m_items;
};

} // namespace dalvane::media
