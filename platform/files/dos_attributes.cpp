/*
 * Turns the bytes of a user.DOSATTRIB blob into DosAttributes and back. Decoding walks the blob
 * once with a Reader whose failure sticks, so several reads can be made before it is asked whether
 * they succeeded, and the version picks which fields follow. Encoding writes the same fields in
 * the same order through a Writer. The two must change together, or a blob decoded and encoded
 * again no longer gives the same bytes.
 */
#include "platform/files/dos_attributes.h"

#include <QtEndian>

namespace dalvane::files {

namespace {

// "0x" and at most eight hex digits: a u32 as Samba and ksmbd print it.
constexpr qsizetype longestAttributeText = 10;

// The fields each version has, by their flags.
quint32 flagsOf(quint16 version) {
    switch (version) {
    case 3:
        return DosAttributes::attributesValid | DosAttributes::eaSizeValid |
               DosAttributes::sizeValid | DosAttributes::allocationSizeValid |
               DosAttributes::createTimeValid | DosAttributes::changeTimeValid;
    case 4:
        return DosAttributes::attributesValid | DosAttributes::createTimeValid |
               DosAttributes::itimeValid;
    case 5:
        return DosAttributes::attributesValid | DosAttributes::createTimeValid;
    default:
        // No flags at all marks a version as unknown; decoding refuses the blob on it.
        return 0;
    }
}

// The bytes after the padding that follows the level.
qsizetype fieldsLength(quint16 version) {
    switch (version) {
    case 3:
        // Three u32 (valid flags, attributes, EA size) and four u64 (size, allocation size, create
        // time, change time): 44 bytes. Versions 4 and 5 come to 24 and 16.
        return 3 * 4 + 4 * 8;
    case 4:
        return 2 * 4 + 2 * 8;
    case 5:
        return 2 * 4 + 8;
    default:
        return 0;
    }
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Empty text passes, and so does "0x20"; "0x" alone is too short, and "20" lacks the prefix.
bool isAttributeText(QByteArrayView text) {
    if (text.isEmpty()) {
        return true;
    }
    if (text.size() < 3 || text.size() > longestAttributeText || !text.startsWith("0x")) {
        return false;
    }
    for (const char c : text.sliced(2)) {
        if (!isHexDigit(c)) {
            return false;
        }
    }
    return true;
}

// Rounds up, leaving a multiple as it is: with an alignment of 4, 10 becomes 12 and 12 stays 12.
qsizetype alignedTo(qsizetype offset, qsizetype alignment) {
    return (offset + alignment - 1) / alignment * alignment;
}

// Reads little-endian numbers and checks padding, within the blob only; any read past its end
// marks the reader as failed.
class Reader {
public:
    explicit Reader(QByteArrayView blob)
        : m_blob(blob) {}

    bool ok() const { return m_ok; }
    qsizetype offset() const { return m_offset; }
    bool atEnd() const { return m_offset == m_blob.size(); }

    // Moves without a check against the blob's end, so the caller must pass an offset within it.
    void skipTo(qsizetype offset) { m_offset = offset; }

    // Zeros up to the next multiple of `alignment`.
    void padding(qsizetype alignment) {
        const qsizetype end = alignedTo(m_offset, alignment);
        if (end > m_blob.size()) {
            m_ok = false;
            return;
        }
        // The offset moves to the end of the padding even after a byte that is not zero; the
        // failure is kept in m_ok.
        for (; m_offset < end; ++m_offset) {
            m_ok = m_ok && m_blob[m_offset] == 0;
        }
    }

    template <class Number>
    Number number() {
        // After one failure each later read gives 0 and moves nothing, so a caller may read on and
        // ask ok() once at the end.
        if (!m_ok || m_blob.size() - m_offset < qsizetype(sizeof(Number))) {
            m_ok = false;
            return 0;
        }
        const Number value = qFromLittleEndian<Number>(m_blob.data() + m_offset);
        m_offset += sizeof(Number);
        return value;
    }

private:
    QByteArrayView m_blob;
    qsizetype m_offset = 0;
    bool m_ok = true;
};

// Builds a blob from its start, so the blob's own size is the offset that padding is counted from,
// just as the Reader counts it.
class Writer {
public:
    void text(const QByteArray& text) {
        m_blob += text;
        m_blob += '\0';
    }

    void padding(qsizetype alignment) {
        m_blob.append(alignedTo(m_blob.size(), alignment) - m_blob.size(), '\0');
    }

    template <class Number>
    void number(Number value) {
        char bytes[sizeof(Number)];
        qToLittleEndian<Number>(value, bytes);
        m_blob.append(bytes, sizeof(Number));
    }

    QByteArray blob() const { return m_blob; }

private:
    QByteArray m_blob;
};

} // namespace

// A create time counts only when its flag is set and it is not zero; either one missing gives
// nothing.
std::optional<quint64> DosAttributes::shownCreateTime() const {
    if ((validFlags & createTimeValid) == 0 || createTime == 0) {
        return std::nullopt;
    }
    return createTime;
}

DosAttributes DosAttributes::withCreateTime(quint64 ticks) const {
    DosAttributes changed = *this;
    changed.validFlags |= createTimeValid;
    changed.createTime = ticks;
    return changed;
}

std::optional<DosAttributes> decodeDosAttributes(QByteArrayView blob) {
    // The first NUL ends the text, and everything after it is placed by its offset from the blob's
    // start. With the text "0x20" the NUL is at 4, the version at 6, the level at 8 and the fields
    // at 12.
    const qsizetype nul = blob.indexOf('\0');
    if (nul < 0 || !isAttributeText(blob.first(nul))) {
        return std::nullopt;
    }
    DosAttributes attributes;
    attributes.attributeText = blob.first(nul).toByteArray();
    Reader reader(blob);
    reader.skipTo(nul + 1);
    reader.padding(2);
    attributes.version = reader.number<quint16>();
    const auto level = reader.number<quint16>();
    const quint32 known = flagsOf(attributes.version);
    // A version that could not be read is 0, which has no flags either, so a blob cut short here
    // is refused as well.
    if (!reader.ok() || known == 0 || level != attributes.version) {
        return std::nullopt;
    }
    reader.padding(4);
    // The rest must be exactly as long as the version's fields before one of them is read. A
    // version 3 blob with the text "0x20" is therefore 12 + 44 = 56 bytes.
    if (!reader.ok() || blob.size() - reader.offset() != fieldsLength(attributes.version)) {
        return std::nullopt;
    }
    attributes.validFlags = reader.number<quint32>();
    attributes.attributes = reader.number<quint32>();
    // The order of these reads is the layout itself: the fields only some versions have sit before
    // and after the create time, not behind the common ones.
    if (attributes.version == 3) {
        attributes.eaSize = reader.number<quint32>();
        attributes.size = reader.number<quint64>();
        attributes.allocationSize = reader.number<quint64>();
    } else if (attributes.version == 4) {
        attributes.itime = reader.number<quint64>();
    }
    attributes.createTime = reader.number<quint64>();
    if (attributes.version == 3) {
        attributes.changeTime = reader.number<quint64>();
    }
    // A flag without a field would claim a value that was not read. Version 5 knows 0x11, so flags
    // of 0x51 leave 0x40 over and the blob is refused.
    if (!reader.ok() || !reader.atEnd() || (attributes.validFlags & ~known) != 0) {
        return std::nullopt;
    }
    return attributes;
}

QByteArray encodeDosAttributes(const DosAttributes& attributes) {
    Writer writer;
    writer.text(attributes.attributeText);
    writer.padding(2);
    writer.number<quint16>(attributes.version);
    // The level repeats the version; decoding refuses a blob where the two differ.
    writer.number<quint16>(attributes.version);
    writer.padding(4);
    writer.number<quint32>(attributes.validFlags);
    writer.number<quint32>(attributes.attributes);
    if (attributes.version == 3) {
        writer.number<quint32>(attributes.eaSize);
        writer.number<quint64>(attributes.size);
        writer.number<quint64>(attributes.allocationSize);
    } else if (attributes.version == 4) {
        writer.number<quint64>(attributes.itime);
    }
    writer.number<quint64>(attributes.createTime);
    if (attributes.version == 3) {
        writer.number<quint64>(attributes.changeTime);
    }
    return writer.blob();
}

} // namespace dalvane::files
