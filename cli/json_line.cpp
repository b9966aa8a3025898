#include "cli/json_line.h"

#include <algorithm>

namespace dalvane::cli {

namespace {

char hexDigit(unsigned value) {
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

void appendUnicodeEscape(QByteArray& out, char16_t unit) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += hexDigit((unit >> shift) & 0xfU);
    }
}

void appendUtf8(QByteArray& out, char32_t point) {
    if (point < 0x800) {
        out += static_cast<char>(0xc0 | (point >> 6));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xe0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3f));
    }
    out += static_cast<char>(0x80 | (point & 0x3f));
}

void appendAscii(QByteArray& out, char16_t unit) {
    switch (unit) {
    case u'"':
        out += "\\\"";
        return;
    case u'\\':
        out += "\\\\";
        return;
    case u'\b':
        out += "\\b";
        return;
    case u'\f':
        out += "\\f";
        return;
    case u'\n':
        out += "\\n";
        return;
    case u'\r':
        out += "\\r";
        return;
    case u'\t':
        out += "\\t";
        return;
    default:
        break;
    }
    if (unit < 0x20) {
        appendUnicodeEscape(out, unit);
    } else {
        out += static_cast<char>(unit);
    }
}

// `text` as a JSON string literal, quotes included, added to `out`.
void appendJsonString(QByteArray& out, QStringView text) {
    out += '"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            appendAscii(out, unit);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // Half a pair is no character: kept as the code unit it is.
            appendUnicodeEscape(out, unit);
        } else {
            appendUtf8(out, unit);
        }
    }
    out += '"';
}

void appendJsonString(QByteArray& out, QLatin1String text) {
    out += '"';
    for (const char character : text) {
        const auto unit = static_cast<unsigned char>(character);
        if (unit < 0x80) {
            appendAscii(out, unit);
        } else {
            appendUtf8(out, unit);
        }
    }
    out += '"';
}

} // namespace

void JsonLine::add(QLatin1String key, const std::optional<QString>& text) {
    const qsizetype start = m_values.size();
    if (text) {
        appendJsonString(m_values, *text);
    } else {
        m_values += "null";
    }
    m_members.push_back({key, start, m_values.size() - start});
}

void JsonLine::add(QLatin1String key, std::optional<bool> flag) {
    const qsizetype start = m_values.size();
    m_values += flag ? (*flag ? "true" : "false") : "null";
    m_members.push_back({key, start, m_values.size() - start});
}

void JsonLine::addJson(QLatin1String key, const QByteArray& json) {
    const qsizetype start = m_values.size();
    m_values += json;
    m_members.push_back({key, start, json.size()});
}

QByteArray JsonLine::finished() {
    std::sort(m_members.begin(), m_members.end(),
              [](const Member& a, const Member& b) { return a.key < b.key; });
    QByteArray out;
    out.reserve(m_values.size() + 32 * qsizetype(m_members.size()) + 2);
    out += '{';
    for (const Member& member : m_members) {
        if (out.size() > 1) {
            out += ',';
        }
        appendJsonString(out, member.key);
        out += ':';
        out.append(m_values.constData() + member.start, member.length);
    }
    out += '}';
    return out;
}

} // namespace dalvane::cli
