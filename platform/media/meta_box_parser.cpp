/*
 * Turns one `meta` box into entries of a shared FormatItems. parse first notes where the handler,
 * the key names and the item list lie, then picks one of two readers by the handler. Both walk the
 * list, gather an item's values and names with readItem, and add one entry per value. They return
 * early without an error when the store is full or the source has faulted, so a short result can
 * be told from a whole one only by asking those two objects.
 */
#include "platform/media/meta_box_parser.h"

#include "platform/media/byte_cursor.h"
#include "platform/media/data_value.h"
#include "platform/media/metadata_keys.h"
#include "platform/media/text_decoding.h"

#include <algorithm>

namespace dalvane::media {

namespace {

constexpr qint64 fullBoxFieldsSize = 4;
// Version and flags, pre_defined, then the handler type.
constexpr qint64 handlerTypeEnd = 12;
// The type indicator and the locale in front of a `data` atom's value.
constexpr qint64 dataHeaderSize = 8;
// Size and namespace in front of each key.
constexpr qint64 keyHeaderSize = 8;

// One item per value, or one without a value when the item holds no `data` atom.
void appendItem(FormatItems& target, FormatItems::Format format, const MetadataItem& item,
                const std::vector<std::optional<QString>>& values) {
    if (values.empty()) {
        target.add(format, item);
        return;
    }
    // All values of an item share its identifier and common key; a full store ends the loop, as
    // the values after it would be refused too.
    for (const auto& value : values) {
        MetadataItem valued = item;
        valued.value = value;
        if (!target.add(format, std::move(valued))) {
            return;
        }
    }
}

} // namespace

MetaBoxParser::MetaBoxParser(BoxSource& source, FormatItems& items)
    : m_source(source)
    , m_items(items) {}

// The boxes are located before any item is read, because `keys` may come after `ilst`. Of several
// boxes of one type the first counts.
void MetaBoxParser::parse(const Box& meta) {
    const auto begin = metaChildrenBegin(m_source, meta);
    if (!begin) {
        return;
    }
    std::optional<quint32> handler;
    std::optional<Box> keys;
    std::optional<Box> ilst;
    BoxChildren children(m_source, *begin, meta.end);
    while (const auto child = children.next()) {
        if (child->type == fourCc("hdlr") && !handler) {
            handler = handlerType(*child);
        } else if (child->type == fourCc("keys") && !keys) {
            keys = child;
        } else if (child->type == fourCc("ilst") && !ilst) {
            ilst = child;
        }
    }
    // After a fault the loop may have ended early, so a handler or `keys` box not seen proves
    // nothing and no kind is guessed from it.
    if (!ilst || m_source.faulted()) {
        return;
    }
    // Without a handler the `keys` box is what tells keyed metadata from an iTunes list.
    const quint32 kind = handler.value_or(keys ? fourCc("mdta") : fourCc("mdir"));
    if (kind == fourCc("mdta")) {
        // With the handler `mdta` but no `keys` box the items are still read; they just get no
        // identifier.
        readQuickTimeMetadata(keys ? readKeys(*keys) : std::vector<QString>{}, *ilst);
    } else if (kind == fourCc("mdir")) {
        readITunes(*ilst);
    }
}

std::optional<qint64> metaChildrenBegin(BoxSource& source, const Box& meta) {
    // An `hdlr` that starts after one word, or a zero word where a child's size would be, shows
    // that the word is version and flags.
    const auto head = source.bytes(meta.payloadBegin, std::min<qint64>(meta.payloadSize(), 12));
    // Eight bytes are the size and type of one child, the least that either layout needs.
    if (!head || head->size() < 8) {
        return std::nullopt;
    }
    // As a full box the payload runs: zero word, child size, "hdlr", which puts the type at byte
    // 8. Without version and flags it runs: child size, "hdlr", with the type at byte 4. A first
    // child's size is not zero there, so a leading zero word settles it even when the first child
    // is no `hdlr`.
    const bool hasVersionAndFlags = (head->size() == 12 && head->sliced(8, 4) == "hdlr") ||
                                    head->startsWith(QByteArray(4, '\0'));
    return meta.payloadBegin + (hasVersionAndFlags ? fullBoxFieldsSize : 0);
}

quint32 MetaBoxParser::handlerType(const Box& hdlr) {
    // The 0 returned for a short or unreadable box still counts as a handler in parse. It matches
    // neither kind, so nothing is read, and the guess from the `keys` box is not made.
    if (hdlr.payloadSize() < handlerTypeEnd) {
        return 0;
    }
    const auto fields = m_source.bytes(hdlr.payloadBegin, handlerTypeEnd);
    if (!fields) {
        return 0;
    }
    return qFromBigEndian<quint32>(fields->constData() + handlerTypeEnd - 4);
}

std::vector<QString> MetaBoxParser::readKeys(const Box& keys) {
    const auto payload = m_source.bytes(keys.payloadBegin, keys.payloadSize());
    if (!payload) {
        return {};
    }
    ByteCursor cursor(*payload);
    const auto count = cursor.skip(fullBoxFieldsSize) ? cursor.number<quint32>() : std::nullopt;
    if (!count) {
        return {};
    }
    std::vector<QString> result;
    // The count is only a claim: no more keys than the bytes can hold.
    result.reserve(std::min<qint64>(*count, cursor.remaining() / keyHeaderSize));
    // Stops at the first malformed key but returns those before it. Their positions are unchanged,
    // so the items that point to them still get their names.
    for (quint32 i = 0; i < *count; ++i) {
        const auto size = cursor.number<quint32>();
        // The size counts its own 8 bytes, so a smaller one would give a negative length below.
        // For "com.apple.quicktime.creationdate", 32 characters, it is 40.
        if (!size || *size < keyHeaderSize || !cursor.skip(4)) {
            break;
        }
        const auto key = cursor.take(*size - keyHeaderSize);
        if (!key) {
            break;
        }
        result.push_back(decodeUtf8(*key));
    }
    return result;
}

void MetaBoxParser::readQuickTimeMetadata(const std::vector<QString>& keys, const Box& ilst) {
    BoxChildren items(m_source, ilst);
    while (const auto item = items.next()) {
        // Checked before the item is read, so that a full store costs no further reads of values.
        if (!m_items.hasRoom()) {
            return;
        }
        const auto contents = readItem(*item);
        // A fault may have cut the item short, so what was gathered of it is not added.
        if (m_source.faulted()) {
            return;
        }
        // The item's type is a 1-based index into `keys`; one out of range names nothing.
        MetadataItem entry;
        const quint32 index = item->type;
        // Index 0 must be ruled out before the subtraction, which would wrap around on an unsigned
        // number.
        if (index >= 1 && index <= keys.size()) {
            entry.identifier = keys[index - 1];
            entry.commonKey = quickTimeMetadataCommonKey(*entry.identifier);
        }
        appendItem(m_items, FormatItems::Format::QuickTimeMetadata, entry, contents.values);
    }
}

void MetaBoxParser::readITunes(const Box& ilst) {
    BoxChildren items(m_source, ilst);
    while (const auto item = items.next()) {
        if (!m_items.hasRoom()) {
            return;
        }
        const auto contents = readItem(*item);
        if (m_source.faulted()) {
            return;
        }
        MetadataItem entry;
        // The type `----` marks a long-form item, whose name lies in its `mean` and `name`
        // children instead of in its type. A mean of "com.apple.iTunes" and a name of "LABEL" give
        // "itlk/com.apple.iTunes.LABEL". Without a `name` child the entry keeps its values but
        // gets no identifier.
        if (item->type != fourCc("----")) {
            entry.identifier = fourCcIdentifier(key_spaces::iTunesShort, item->type);
            entry.commonKey = iTunesCommonKey(item->type);
        } else if (contents.name) {
            const QByteArray longName =
                contents.mean ? *contents.mean + '.' + *contents.name : *contents.name;
            entry.identifier =
                key_spaces::iTunesLong.toString() + QLatin1Char('/') + percentEncoded(longName);
        }
        appendItem(m_items, FormatItems::Format::ITunes, entry, contents.values);
    }
}

// Each `data` child adds a value, while a repeated `mean` or `name` replaces the one before it.
// The children may come in any order.
MetaBoxParser::ItemContents MetaBoxParser::readItem(const Box& item) {
    ItemContents contents;
    BoxChildren children(m_source, item);
    while (const auto child = children.next()) {
        if (child->type == fourCc("data")) {
            contents.values.push_back(readDataValue(*child));
        } else if (child->type == fourCc("mean")) {
            contents.mean = readLongFormName(*child);
        } else if (child->type == fourCc("name")) {
            contents.name = readLongFormName(*child);
        }
    }
    return contents;
}

std::optional<QString> MetaBoxParser::readDataValue(const Box& data) {
    if (data.payloadSize() < dataHeaderSize) {
        return std::nullopt;
    }
    const auto header = m_source.bytes(data.payloadBegin, dataHeaderSize);
    if (!header) {
        return std::nullopt;
    }
    // The type and the length are handed over first, since for some values they are enough; the
    // payload is then not loaded at all.
    const DataValue value(qFromBigEndian<quint32>(header->constData()),
                          data.payloadSize() - dataHeaderSize);
    if (!value.needsBytes()) {
        return value.render({});
    }
    const auto bytes =
        m_source.bytes(data.payloadBegin + dataHeaderSize, data.payloadSize() - dataHeaderSize);
    if (!bytes) {
        return std::nullopt;
    }
    return value.render(*bytes);
}

// Both `mean` and `name` are full boxes, so the text starts after version and flags. A box of
// exactly 4 bytes gives an empty name, not an absent one.
std::optional<QByteArray> MetaBoxParser::readLongFormName(const Box& box) {
    if (box.payloadSize() < fullBoxFieldsSize) {
        return std::nullopt;
    }
    return m_source.bytes(box.payloadBegin + fullBoxFieldsSize,
                          box.payloadSize() - fullBoxFieldsSize);
}

} // namespace dalvane::media
