#include "engine/standard_codec.h"

#include "engine/failure.h"

#include <QStringDecoder>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>

namespace dalvane::engine {

namespace {

enum Tag : quint8 {
    NullTag = 0,
    TrueTag = 1,
    FalseTag = 2,
    IntTag = 3,
    DoubleTag = 4,
    StringTag = 5,
    BytesTag = 6,
    ListTag = 7,
    MapTag = 8,
};

enum EnvelopeTag : quint8 { SuccessEnvelope = 0, ErrorEnvelope = 1 };

// Bytes are written through a pointer into room made beforehand, a few calls into Qt per message
// rather than one per byte.
class Writer {
public:
    void byte(quint8 value) { *room(1) = static_cast<char>(value); }

    void u64(quint64 value) {
        char* at = room(8);
        for (int shift = 0; shift < 64; shift += 8) {
            *at++ = static_cast<char>(value >> shift);
        }
    }

    void size(qsizetype size) {
        if (size < 254) {
            byte(static_cast<quint8>(size));
        } else if (size <= 0xFFFF) {
            byte(254);
            byte(static_cast<quint8>(size));
            byte(static_cast<quint8>(size >> 8));
        } else {
            byte(255);
            for (int shift = 0; shift < 32; shift += 8) {
                byte(static_cast<quint8>(size >> shift));
            }
        }
    }

    void bytes(QByteArrayView data) {
        size(data.size());
        std::copy_n(data.data(), data.size(), room(data.size()));
    }

    void value(const Value& value) {
        std::visit([this](const auto& v) { write(v); }, value.storage());
    }

    QByteArray take() {
        m_out.truncate(m_used);
        return std::move(m_out);
    }

private:
    // Enough for a method call or a short answer at once; a movie's answer grows it a few times.
    static constexpr qsizetype firstRoom = 512;

    // `count` more bytes at the end of what is written, to be written through the pointer.
    char* room(qsizetype count) {
        if (m_used + count > m_out.size()) {
            m_out.resize(std::max({m_used + count, 2 * m_out.size(), firstRoom}));
        }
        char* at = m_out.data() + m_used;
        m_used += count;
        return at;
    }

    void write(std::monostate) { byte(NullTag); }
    void write(bool v) { byte(v ? TrueTag : FalseTag); }
    void write(std::int64_t v) {
        byte(IntTag);
        u64(static_cast<quint64>(v));
    }
    void write(double v) {
        byte(DoubleTag);
        u64(std::bit_cast<quint64>(v));
    }
    void write(const QString& v) {
        byte(StringTag);
        // Nearly every text is ASCII, whose UTF-8 is one byte per unit: written without a
        // conversion to a buffer of its own first.
        const QStringView units(v);
        if (std::all_of(units.begin(), units.end(),
                        [](QChar unit) { return unit.unicode() < 0x80; })) {
            size(units.size());
            std::transform(units.begin(), units.end(), room(units.size()),
                           [](QChar unit) { return static_cast<char>(unit.unicode()); });
        } else {
            bytes(v.toUtf8());
        }
    }
    void write(const QByteArray& v) {
        byte(BytesTag);
        bytes(v);
    }
    void write(const ValueList& list) {
        byte(ListTag);
        size(static_cast<qsizetype>(list.size()));
        for (const auto& item : list) {
            value(item);
        }
    }
    void write(const ValueMap& map) {
        byte(MapTag);
        size(static_cast<qsizetype>(map.size()));
        for (const auto& [key, item] : map) {
            value(key);
            value(item);
        }
    }

    QByteArray m_out;
    qsizetype m_used = 0;
};

// The texts of map keys read last on this thread. The same keys come in message after message: a
// key read before is handed out again (a copy of a QString only counts a reference) rather than
// made anew, and a key that takes another's place in the table is made anew as before. Only ASCII
// keys are kept, so that bytes equal to a kept key's units are that key.
class KeptKeys {
public:
    // The key `utf8` is, when it is kept.
    std::optional<QString> find(QByteArrayView utf8) const {
        const QString& kept = m_texts[slotOf(utf8)];
        if (kept.size() == utf8.size() && !utf8.isEmpty() &&
            std::equal(utf8.begin(), utf8.end(), kept.cbegin(), [](char byte, QChar unit) {
                return unit.unicode() == static_cast<quint8>(byte);
            })) {
            return kept;
        }
        return std::nullopt;
    }

    void keep(QByteArrayView ascii, const QString& text) {
        if (!ascii.isEmpty() && ascii.size() <= longestKept) {
            m_texts[slotOf(ascii)] = text;
        }
    }

private:
    // Longer texts are rarely keys.
    static constexpr qsizetype longestKept = 64;
    static constexpr std::size_t slotCount = 128;

    // From the length and three of the bytes: keys differ in those nearly always.
    static std::size_t slotOf(QByteArrayView bytes) {
        if (bytes.isEmpty()) {
            return 0;
        }
        const auto byte = [&bytes](qsizetype at) {
            return static_cast<std::size_t>(static_cast<quint8>(bytes[at]));
        };
        const qsizetype size = bytes.size();
        return (static_cast<std::size_t>(size) * 31 + byte(0) * 7 + byte(size / 2) * 3 +
                byte(size - 1)) %
               slotCount;
    }

    std::array<QString, slotCount> m_texts;
};

thread_local KeptKeys keptKeys;

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(),
                       [](char unit) { return static_cast<quint8>(unit) < 0x80; });
}

class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : m_bytes(bytes) {}

    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype left() const { return m_bytes.size() - m_pos; }

    quint8 byte() {
        need(1);
        return static_cast<quint8>(m_bytes[m_pos++]);
    }

    quint64 u64() {
        need(8);
        quint64 value = 0;
        for (int i = 0; i < 8; ++i) {
            value |= quint64{static_cast<quint8>(m_bytes[m_pos + i])} << (8 * i);
        }
        m_pos += 8;
        return value;
    }

    qsizetype size() {
        const quint8 first = byte();
        if (first < 254) {
            return first;
        }
        const int width = first == 254 ? 2 : 4;
        need(width);
        quint32 value = 0;
        for (int i = 0; i < width; ++i) {
            value |= quint32{static_cast<quint8>(m_bytes[m_pos + i])} << (8 * i);
        }
        m_pos += width;
        return static_cast<qsizetype>(value);
    }

    QByteArray bytes() { return sized().toByteArray(); }

    QString string() { return text(sized()); }

    // A map's key: a string among those read before is taken from them.
    Value key(int depth) {
        if (depth <= StandardCodec::maxNesting && left() > 0 &&
            static_cast<quint8>(m_bytes[m_pos]) == StringTag) {
            ++m_pos;
            const QByteArrayView utf8 = sized();
            if (std::optional<QString> kept = keptKeys.find(utf8)) {
                return std::move(*kept);
            }
            QString read = text(utf8);
            if (isAscii(utf8)) {
                keptKeys.keep(utf8, read);
            }
            return read;
        }
        return value(depth);
    }

    QString text(QByteArrayView utf8) {
        // Nearly every text is ASCII, which reads the same as Latin-1, without a decoder to set up.
        if (!utf8.isEmpty() && isAscii(utf8)) {
            return QString::fromLatin1(utf8);
        }
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(utf8);
        if (decoder.hasError()) {
            throw CodecError(QStringLiteral("a string is not valid UTF-8"));
        }
        return decoded;
    }

    Value value(int depth = 0) {
        if (depth > StandardCodec::maxNesting) {
            throw CodecError(
                QStringLiteral("values nested deeper than %1").arg(StandardCodec::maxNesting));
        }
        const quint8 tag = byte();
        switch (tag) {
        case NullTag:
            return {};
        case TrueTag:
            return true;
        case FalseTag:
            return false;
        case IntTag:
            return static_cast<std::int64_t>(u64());
        case DoubleTag:
            return std::bit_cast<double>(u64());
        case StringTag:
            return string();
        case BytesTag:
            return bytes();
        case ListTag: {
            const qsizetype count = size();
            need(count); // every element takes at least one byte
            ValueList list;
            list.reserve(static_cast<size_t>(count));
            for (qsizetype i = 0; i < count; ++i) {
                list.push_back(value(depth + 1));
            }
            return list;
        }
        case MapTag: {
            const qsizetype count = size();
            need(count * 2); // every key and every value take at least one byte
            ValueMap map;
            map.reserve(static_cast<size_t>(count));
            for (qsizetype i = 0; i < count; ++i) {
                Value mapKey = key(depth + 1);
                map.emplace_back(std::move(mapKey), value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError(QStringLiteral("unknown type tag %1").arg(tag));
        }
    }

    void expectEnd() const {
        if (!atEnd()) {
            throw CodecError(QStringLiteral("%1 unexpected bytes after the message").arg(left()));
        }
    }

private:
    // A size, then as many bytes, read in place.
    QByteArrayView sized() {
        const qsizetype length = size();
        need(length);
        const QByteArrayView data(m_bytes.constData() + m_pos, length);
        m_pos += length;
        return data;
    }

    void need(qsizetype count) const {
        if (count < 0 || count > left()) {
            throw CodecError(QStringLiteral("message truncated: %1 bytes needed, %2 left")
                                 .arg(count)
                                 .arg(left()));
        }
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
};

} // namespace

QByteArray StandardCodec::encode(const Value& value) {
    Writer writer;
    writer.value(value);
    return writer.take();
}

Value StandardCodec::decode(const QByteArray& bytes) {
    Reader reader(bytes);
    Value value = reader.value();
    reader.expectEnd();
    return value;
}

QByteArray StandardCodec::encodeMethodCall(const MethodCall& call) {
    Writer writer;
    writer.value(call.method);
    writer.value(call.arguments);
    return writer.take();
}

MethodCall StandardCodec::decodeMethodCall(const QByteArray& bytes) {
    Reader reader(bytes);
    const Value method = reader.value();
    if (!method.isString()) {
        throw CodecError(QStringLiteral("a method call must start with the method's name"));
    }
    Value arguments = reader.value();
    reader.expectEnd();
    return {method.toString(), std::move(arguments)};
}

QByteArray StandardCodec::encodeSuccess(const Value& reply) {
    Writer writer;
    writer.byte(SuccessEnvelope);
    writer.value(reply);
    return writer.take();
}

QByteArray StandardCodec::encodeError(const QString& code, const QString& message,
                                      const Value& details) {
    Writer writer;
    writer.byte(ErrorEnvelope);
    writer.value(code);
    writer.value(message);
    writer.value(details);
    return writer.take();
}

Value StandardCodec::decodeEnvelope(const QByteArray& bytes, const QString& method,
                                    const QString& channel) {
    if (bytes.isEmpty()) {
        throw MissingImplementationError(method, channel);
    }
    Reader reader(bytes);
    const quint8 kind = reader.byte();
    if (kind == SuccessEnvelope) {
        Value reply = reader.value();
        reader.expectEnd();
        return reply;
    }
    if (kind != ErrorEnvelope) {
        throw CodecError(QStringLiteral("unknown answer kind %1").arg(kind));
    }
    const Value code = reader.value();
    const Value message = reader.value();
    Value details = reader.value();
    reader.expectEnd();
    if (!code.isString() || !(message.isString() || message.isNull())) {
        throw CodecError(QStringLiteral("an error answer needs a code and a message"));
    }
    throw ChannelError(code.toString(), message.isNull() ? QString() : message.toString(),
                       std::move(details));
}

} // namespace dalvane::engine
