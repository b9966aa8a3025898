#include "platform/media/user_data_parser.h"

#include "platform/media/byte_cursor.h"
#include "platform/media/data_value.h"
#include "platform/media/embedded_dates.h"
#include "platform/media/evidence_source.h"
#include "platform/media/meta_box_parser.h"
#include "platform/media/metadata_keys.h"
#include "platform/media/text_decoding.h"

#include <algorithm>
#include <array>

namespace dalvane::media {

namespace {

constexpr quint8 copyrightSign = 0xA9;
constexpr qint64 fullBoxFieldsSize = 4;
constexpr qint64 languageSize = 2;

// ISO and 3GPP boxes whose payload is version and flags, a packed language and a string.
constexpr std::array<quint32, 8> isoTextBoxes{
    fourCc("titl"), fourCc("dscp"), fourCc("cprt"), fourCc("perf"),
    fourCc("auth"), fourCc("gnre"), fourCc("albm"), fourCc("date"),
};
// ISO and 3GPP boxes of structured data, shown by their size only.
constexpr std::array<quint32, 3> isoStructuredBoxes{fourCc("rtng"), fourCc("clsf"), fourCc("kywd")};
constexpr quint32 recordingYearBox = fourCc("yrrc");
constexpr quint32 locationBox = fourCc("loci");
constexpr quint32 xmpPacketBox = fourCc("XMP_");
constexpr quint32 goProSettingsBox = fourCc("GPMF");
// Space holders and boxes private to other applications.
constexpr std::array<quint32, 4> ignoredBoxes{
    fourCc("free"),
    fourCc("skip"),
    fourCc("wide"),
    fourCc("uuid"),
};

template <std::size_t size>
bool contains(const std::array<quint32, size>& codes, quint32 code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

bool isIsoUserData(quint32 type) {
    return contains(isoTextBoxes, type) || contains(isoStructuredBoxes, type) ||
           type == recordingYearBox || type == locationBox;
}

// 3GPP writes a text box as version and flags (version 0: a zero first byte), a packed language
// and the string; ExifTool and other metadata writers put the string alone in `date` and its
// kin. A string never starts with a zero byte, so the first byte tells the two apart.
bool isPlainText(QByteArrayView payload) {
    return !payload.isEmpty() && payload.front() != '\0';
}

// 16.16 fixed point, signed.
double fixedPointDegrees(qint32 raw) {
    return raw / 65536.0;
}

// A 3GPP location as the ISO 6709 text that QuickTime metadata uses for locations.
std::optional<QString> locationValue(ByteCursor cursor) {
    if (!cursor.skip(2)) {
        return std::nullopt;
    }
    if (!cursor.skip(terminatedTextSize(cursor.rest())) || !cursor.skip(1)) {
        return std::nullopt;
    }
    const auto longitude = cursor.number<qint32>();
    const auto latitude = cursor.number<qint32>();
    const auto altitude = cursor.number<qint32>();
    if (!longitude || !latitude || !altitude) {
        return std::nullopt;
    }
    return QString::asprintf("%+08.4f%+09.4f%+.3f/", fixedPointDegrees(*latitude),
                             fixedPointDegrees(*longitude), fixedPointDegrees(*altitude));
}

} // namespace

UserDataParser::UserDataParser(BoxSource& source, FormatItems& items,
                               std::vector<Evidence>* evidence)
    : m_source(source)
    , m_items(items)
    , m_evidence(evidence) {}

void UserDataParser::parse(const Box& udta) {
    BoxChildren children(m_source, udta);
    // Once an item was dropped, the rest of the boxes would only be dropped too.
    while (!m_items.itemsDropped()) {
        const auto child = children.next();
        if (!child) {
            return;
        }
        const quint32 type = child->type;
        if (type == fourCc("meta")) {
            MetaBoxParser(m_source, m_items).parse(*child);
        } else if (quint8(type >> 24) == copyrightSign) {
            readQuickTimeText(*child);
        } else if (isIsoUserData(type)) {
            readIsoUserData(*child);
        } else if (!contains(ignoredBoxes, type)) {
            if (m_evidence != nullptr) {
                readEvidence(*child);
            }
            m_items.add(FormatItems::Format::QuickTimeUserData,
                        {std::nullopt, fourCcIdentifier(key_spaces::userData, type),
                         DataValue::describeBinary(child->payloadSize())});
        }
    }
}

void UserDataParser::readQuickTimeText(const Box& atom) {
    const auto payload = m_source.bytes(atom.payloadBegin, atom.payloadSize());
    if (!payload) {
        return;
    }
    const MetadataItem entry{userDataCommonKey(atom.type),
                             fourCcIdentifier(key_spaces::userData, atom.type), std::nullopt};
    if (payload->isEmpty()) {
        m_items.add(FormatItems::Format::QuickTimeUserData, entry);
        return;
    }
    // One entry per string: each has its own size and language.
    ByteCursor cursor(*payload);
    while (cursor.remaining() > 0) {
        const auto size = cursor.number<quint16>();
        const auto language = cursor.number<quint16>();
        const auto text = size && language ? cursor.take(*size) : std::nullopt;
        if (!text) {
            return;
        }
        MetadataItem valued = entry;
        valued.value = decodeQuickTimeText(*language, *text);
        if (!m_items.add(FormatItems::Format::QuickTimeUserData, std::move(valued))) {
            return;
        }
    }
}

void UserDataParser::readIsoUserData(const Box& box) {
    const auto value = isoUserDataValue(box);
    if (m_source.faulted()) {
        return;
    }
    m_items.add(FormatItems::Format::IsoUserData,
                {isoUserDataCommonKey(box.type),
                 fourCcIdentifier(key_spaces::isoUserData, box.type), value});
}

void UserDataParser::readEvidence(const Box& box) {
    if (box.type != xmpPacketBox && box.type != goProSettingsBox) {
        return;
    }
    const Evidence::Kind kind =
        box.type == xmpPacketBox ? Evidence::Kind::XmpPacket : Evidence::Kind::GoProTimeZone;
    readEvidenceSource(m_source, kind, *m_evidence, [this, &box](std::vector<Evidence>& found) {
        const auto payload =
            m_source.bytes(box.payloadBegin, std::min(box.payloadSize(), evidenceBytesRead));
        if (!payload) {
            return;
        }
        if (box.type == xmpPacketBox) {
            appendXmpEvidence(*payload, found);
        } else if (const auto zone = goProTimeZone(*payload)) {
            found.push_back({Evidence::Kind::GoProTimeZone, *zone});
        }
    });
}

std::optional<QString> UserDataParser::isoUserDataValue(const Box& box) {
    if (contains(isoStructuredBoxes, box.type)) {
        return DataValue::describeBinary(box.payloadSize());
    }
    const auto payload = m_source.bytes(box.payloadBegin, box.payloadSize());
    if (!payload) {
        return std::nullopt;
    }
    if (contains(isoTextBoxes, box.type) && isPlainText(*payload)) {
        return decodeTerminatedText(*payload);
    }
    ByteCursor cursor(*payload);
    if (!cursor.skip(fullBoxFieldsSize)) {
        return std::nullopt;
    }
    if (box.type == recordingYearBox) {
        const auto year = cursor.number<quint16>();
        return year ? std::optional(QString::number(*year)) : std::nullopt;
    }
    if (box.type == locationBox) {
        return locationValue(cursor);
    }
    if (!cursor.skip(languageSize)) {
        return std::nullopt;
    }
    return decodeTerminatedText(cursor.rest());
}

} // namespace dalvane::media
