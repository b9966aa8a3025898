#pragma once

#include "platform/media/box_source.h"
#include "platform/media/format_items.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace dalvane::media {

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

    std::optional<qint64> childrenBegin(const Box& meta);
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
