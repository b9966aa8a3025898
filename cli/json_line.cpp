#include "cli/json_line.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>

namespace dalvane::cli {

namespace {

// The most bytes one UTF-16 unit takes once written: six, for a control character's escape.
constexpr qsizetype widestUnit = 6;

char hexDigit(unsigned value) {
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

char* putUnicodeEscape(char* at, char16_t unit) {
    *at++ = '\\';
    *at++ = 'u';
    for (int shift = 12; shift >= 0; shift -= 4) {
        *at++ = hexDigit((unit >> shift) & 0xfU);
    }
    return at;
}

char* putUtf8(char* at, char32_t point) {
    if (point < 0x800) {
        *at++ = static_cast<char>(0xc0 | (point >> 6));
    } else if (point < 0x10000) {
        *at++ = static_cast<char>(0xe0 | (point >> 12));
        *at++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    } else {
        *at++ = static_cast<char>(0xf0 | (point >> 18));
        *at++ = static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        *at++ = static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    }
    *at++ = static_cast<char>(0x80 | (point & 0x3f));
    return at;
}

char* putAscii(char* at, char16_t unit) {
    // Nearly every character is written as it is: told apart before the escapes are looked at.
    if (unit >= 0x20 && unit != u'"' && unit != u'\\') {
        *at++ = static_cast<char>(unit);
        return at;
    }
    char escaped = 0;
    switch (unit) {
    case u'"':
        escaped = '"';
        break;
    case u'\\':
        escaped = '\\';
        break;
    case u'\b':
        escaped = 'b';
        break;
    case u'\f':
        escaped = 'f';
        break;
    case u'\n':
        escaped = 'n';
        break;
    case u'\r':
        escaped = 'r';
        break;
    case u'\t':
        escaped = 't';
        break;
    default:
        return putUnicodeEscape(at, unit);
    }
    *at++ = '\\';
    *at++ = escaped;
    return at;
}

// The most bytes `units` UTF-16 units take as a JSON string literal, quotes included.
constexpr qsizetype longestLiteral(qsizetype units) {
    return 2 + widestUnit * units;
}

// The top bit of each lane of `lanes` that is below `least`, for lanes below 0x80. `one` is a
// lane's 1 (several lanes, each 8 or 16 bits wide, are tested at once) and `top` its top bit.
constexpr std::uint64_t below(std::uint64_t lanes, std::uint64_t least, std::uint64_t one,
                              std::uint64_t top) {
    return ~(lanes + (top - least * one)) & top;
}

// Whether each lane of `lanes` holds a character written as it is: ASCII from the space on, neither
// a quote nor a backslash. `high` is a lane's bits from 0x80 on. Tested without a branch: a lane
// from 0x80 on may carry into the next in the sums, but is itself enough for a no.
constexpr bool allPlain(std::uint64_t lanes, std::uint64_t one, std::uint64_t top,
                        std::uint64_t high) {
    return ((lanes & high) | below(lanes, 0x20, one, top) |
            below(lanes ^ (u'"' * one), 1, one, top) | below(lanes ^ (u'\\' * one), 1, one, top)) ==
           0;
}

// Four UTF-16 units at once.
constexpr std::uint64_t unitOne = 0x0001000100010001;
constexpr std::uint64_t unitTop = 0x8000 * unitOne;
constexpr std::uint64_t unitHigh = 0xff80 * unitOne;
// Eight Latin-1 characters at once.
constexpr std::uint64_t byteOne = 0x0101010101010101;
constexpr std::uint64_t byteTop = 0x80 * byteOne;

// The four ASCII characters whose UTF-16 units `lanes` holds, read from `units`, written at `at`.
char* narrowed(char* at, std::uint64_t lanes, const char16_t* units) {
    if constexpr (std::endian::native == std::endian::little) {
        // The low byte of each unit, moved next to the one before: one store for the four.
        const auto packed =
            static_cast<std::uint32_t>((lanes & 0xff) | ((lanes >> 8) & 0xff00) |
                                       ((lanes >> 16) & 0xff0000) | ((lanes >> 24) & 0xff000000));
        std::memcpy(at, &packed, sizeof packed);
        return at + sizeof packed;
    } else {
        return std::transform(units, units + 4, at,
                              [](char16_t unit) { return static_cast<char>(unit); });
    }
}

// `text` as a JSON string literal, quotes included, written at `at`; the end of what was written.
// Rows are written through a pointer into room made beforehand: a few calls into Qt per row
// instead of one for every byte. Nearly every text is plain ASCII: such runs are told four
// characters at a time.
char* putJsonString(char* at, QStringView text) {
    *at++ = '"';
    const char16_t* const units = text.utf16();
    const qsizetype size = text.size();
    constexpr qsizetype block = sizeof(std::uint64_t) / sizeof(char16_t);
    for (qsizetype i = 0; i < size;) {
        std::uint64_t lanes = 0;
        if (size - i >= block && (std::memcpy(&lanes, units + i, sizeof lanes),
                                  allPlain(lanes, unitOne, unitTop, unitHigh))) {
            at = narrowed(at, lanes, units + i);
            i += block;
            continue;
        }
        const char16_t unit = units[i];
        if (unit < 0x80) {
            at = putAscii(at, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < size &&
                   QChar::isLowSurrogate(units[i + 1])) {
            at = putUtf8(at, QChar::surrogateToUcs4(unit, units[i + 1]));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half a pair is no character: kept as the code unit it is.
            at = putUnicodeEscape(at, unit);
        } else {
            at = putUtf8(at, unit);
        }
        ++i;
    }
    *at++ = '"';
    return at;
}

char* putJsonString(char* at, QLatin1String text) {
    *at++ = '"';
    const char* const characters = text.data();
    const qsizetype size = text.size();
    constexpr qsizetype block = sizeof(std::uint64_t);
    for (qsizetype i = 0; i < size;) {
        std::uint64_t lanes = 0;
        if (size - i >= block && (std::memcpy(&lanes, characters + i, sizeof lanes),
                                  allPlain(lanes, byteOne, byteTop, byteTop))) {
            at = std::copy_n(characters + i, block, at);
            i += block;
            continue;
        }
        const auto unit = static_cast<unsigned char>(characters[i]);
        at = unit < 0x80 ? putAscii(at, unit) : putUtf8(at, unit);
        ++i;
    }
    *at++ = '"';
    return at;
}

constexpr QLatin1String null{"null"};

char* putLiteral(char* at, QLatin1String literal) {
    return std::copy_n(literal.data(), literal.size(), at);
}

// Room in `out` for `most` more bytes, the place to write them, and a call that keeps only what
// was written.
class Room {
public:
    Room(QByteArray& out, qsizetype most)
        : m_out(out)
        , m_start(out.size()) {
        m_out.resize(m_start + most);
    }
    char* at() { return m_out.data() + m_start; }
    void keep(const char* end) { m_out.resize(end - m_out.constData()); }

private:
    QByteArray& m_out;
    qsizetype m_start;
};

} // namespace

JsonLine::JsonLine() {
    m_members.reserve(usualMembers);
}

void JsonLine::clear() {
    m_members.clear();
    m_used = 0;
}

char* JsonLine::room(qsizetype most) {
    if (m_used + most > static_cast<qsizetype>(m_values.size())) {
        m_values.resize(static_cast<std::size_t>(
            std::max(m_used + most, 2 * static_cast<qsizetype>(m_values.size()))));
    }
    return m_values.data() + m_used;
}

void JsonLine::addMember(QLatin1String key, const char* end) {
    const qsizetype start = m_used;
    m_used = end - m_values.data();
    m_members.push_back({key, start, m_used - start});
}

void JsonLine::add(QLatin1String key, const std::optional<QString>& text) {
    addMember(key, text ? putJsonString(room(longestLiteral(text->size())), *text)
                        : putLiteral(room(null.size()), null));
}

void JsonLine::add(QLatin1String key, std::optional<bool> flag) {
    const QLatin1String literal =
        flag ? (*flag ? QLatin1String("true") : QLatin1String("false")) : null;
    addMember(key, putLiteral(room(literal.size()), literal));
}

void JsonLine::addJson(QLatin1String key, const QByteArray& json) {
    addMember(key, std::copy_n(json.constData(), json.size(), room(json.size())));
}

QByteArray JsonLine::finished() {
    QByteArray out;
    appendTo(out);
    return out;
}

void JsonLine::appendTo(QByteArray& out) {
    // Byte by byte, as QLatin1String compares, without a call into Qt for each pair.
    const auto byKey = [this](std::size_t a, std::size_t b) {
        const QLatin1String first = m_members[a].key;
        const QLatin1String second = m_members[b].key;
        return std::string_view(first.data(), first.size()) <
               std::string_view(second.data(), second.size());
    };
    // A line emptied and given the same keys again needs the order it had: checked, not sorted.
    if (m_order.size() != m_members.size() ||
        !std::is_sorted(m_order.cbegin(), m_order.cend(), byKey)) {
        m_order.resize(m_members.size());
        std::iota(m_order.begin(), m_order.end(), std::size_t{0});
        std::sort(m_order.begin(), m_order.end(), byKey);
    }
    // Braces, and per member a comma, a colon, its key and its value.
    qsizetype most = 2 + m_used;
    for (const Member& member : m_members) {
        most += 2 + longestLiteral(member.key.size());
    }
    Room room(out, most);
    char* at = room.at();
    *at++ = '{';
    for (const std::size_t index : m_order) {
        const Member& member = m_members[index];
        if (index != m_order.front()) {
            *at++ = ',';
        }
        at = putJsonString(at, member.key);
        *at++ = ':';
        at = std::copy_n(m_values.data() + member.start, member.length, at);
    }
    *at++ = '}';
    room.keep(at);
}

} // namespace dalvane::cli
