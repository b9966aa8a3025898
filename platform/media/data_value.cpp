/*
 * Turns a metadata value into display text in two steps. Construction settles, from the type
 * indicator and size alone, how the bytes are to be read, so a caller can learn whether it must
 * fetch them at all. Rendering then decodes text or big-endian numbers, relying on the sizes
 * checked earlier, and falls back to a size description for the rest.
 */
#include "platform/media/data_value.h"

#include "platform/media/text_decoding.h"

#include <QtEndian>
#include <array>
#include <charconv>

namespace dalvane::media {

namespace {

// Well-known types of QuickTime metadata `data` atoms.
enum WellKnownType : quint32 {
    utf8 = 1,
    utf16 = 2,
    utf8Sort = 4,
    utf16Sort = 5,
    signedBigEndian = 21,
    unsignedBigEndian = 22,
    float32BigEndian = 23,
    float64BigEndian = 24,
    int8 = 65,
    int16BigEndian = 66,
    int32BigEndian = 67,
    int64BigEndian = 74,
    uint8 = 75,
    uint16BigEndian = 76,
    uint32BigEndian = 77,
    uint64BigEndian = 78,
};

// The top byte of a type indicator names the type set; only set 0, the well-known types, is
// understood.
constexpr quint32 typeSetMask = 0xFF000000;

// The generic integer types carry no width of their own, so the size decides; 5 to 7 bytes, or
// none, are shown as binary.
bool isVariableIntegerSize(qint64 size) {
    return size == 1 || size == 2 || size == 3 || size == 4 || size == 8;
}

quint64 bigEndianUnsigned(QByteArrayView bytes) {
    quint64 value = 0;
    for (const char byte : bytes) {
        value = (value << 8) | quint8(byte);
    }
    return value;
}

// Sign-extends by moving the value's top bit to bit 63 and shifting back: FF FE gives 0xFFFE,
// shifted by 48 each way, so -2. Needs 1 to 8 bytes, since an empty view would shift by 64; kindOf
// lets no other size through as Signed.
qint64 bigEndianSigned(QByteArrayView bytes) {
    const quint64 raw = bigEndianUnsigned(bytes);
    const int unusedBits = int(64 - 8 * bytes.size());
    return qint64(raw << unusedBits) >> unusedBits;
}

// to_chars gives the shortest digits that read back as the same T, so a float 0.1 prints as 0.1;
// widened to double first, it would show its rounding error.
template <typename T>
QString shortestDecimal(T value) {
    std::array<char, 64> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), result.ptr - text.data());
}

} // namespace

DataValue::DataValue(quint32 typeIndicator, qint64 size)
    : m_kind(kindOf(typeIndicator, size))
    , m_size(size) {}

DataValue::Kind DataValue::kindOf(quint32 typeIndicator, qint64 size) {
    // Without this test, 0x01000001 would still miss the cases below, but the set is refused here
    // whatever its low bytes say.
    if ((typeIndicator & typeSetMask) != 0) {
        return Kind::Binary;
    }
    // A number whose size contradicts its type becomes Binary, which keeps render from reading
    // past the end of a short value.
    const auto fixedSize = [size](qint64 expected, Kind kind) {
        return size == expected ? kind : Kind::Binary;
    };
    switch (typeIndicator) {
    case utf8:
    case utf8Sort:
        return Kind::Utf8;
    case utf16:
    case utf16Sort:
        return Kind::Utf16;
    case signedBigEndian:
        return isVariableIntegerSize(size) ? Kind::Signed : Kind::Binary;
    case unsignedBigEndian:
        return isVariableIntegerSize(size) ? Kind::Unsigned : Kind::Binary;
    case float32BigEndian:
        return fixedSize(4, Kind::Float32);
    case float64BigEndian:
        return fixedSize(8, Kind::Float64);
    case int8:
        return fixedSize(1, Kind::Signed);
    case int16BigEndian:
        return fixedSize(2, Kind::Signed);
    case int32BigEndian:
        return fixedSize(4, Kind::Signed);
    case int64BigEndian:
        return fixedSize(8, Kind::Signed);
    case uint8:
        return fixedSize(1, Kind::Unsigned);
    case uint16BigEndian:
        return fixedSize(2, Kind::Unsigned);
    case uint32BigEndian:
        return fixedSize(4, Kind::Unsigned);
    case uint64BigEndian:
        return fixedSize(8, Kind::Unsigned);
    default:
        return Kind::Binary;
    }
}

// Binary values may be rendered with an empty view, as their text comes from the stored size;
// other kinds need exactly the bytes that size promised.
QString DataValue::render(QByteArrayView bytes) const {
    Q_ASSERT(m_kind == Kind::Binary || bytes.size() == m_size);
    switch (m_kind) {
    case Kind::Utf8:
        return decodeUtf8(bytes);
    case Kind::Utf16:
        return decodeUtf16(bytes);
    case Kind::Signed:
        return QString::number(bigEndianSigned(bytes));
    case Kind::Unsigned:
        return QString::number(bigEndianUnsigned(bytes));
    case Kind::Float32:
        return shortestDecimal(qFromBigEndian<float>(bytes.data()));
    case Kind::Float64:
        return shortestDecimal(qFromBigEndian<double>(bytes.data()));
    case Kind::Binary:
        break;
    }
    return describeBinary(m_size);
}

QString DataValue::describeBinary(qint64 size) {
    return size == 1 ? QStringLiteral("<1 byte>") : QStringLiteral("<%1 bytes>").arg(size);
}

} // namespace dalvane::media
