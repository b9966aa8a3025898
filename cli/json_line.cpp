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

// `text` as a JSON string literal, quotes included.
QByteArray jsonString(QStringView text) {
    QByteArray out;
    out.reserve(text.size() + 2);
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
    return out;
}

} // namespace

void JsonLine::add(QLatin1String key, const std::optional<QString>& text) {
    m_members.emplace_back(key, text ? jsonString(*text) : QByteArray("null"));
}

void JsonLine::add(QLatin1String key, std::optional<bool> flag) {
    m_members.emplace_back(key, flag ? QByteArray(*flag ? "true" : "false") : QByteArray("null"));
}

QByteArray JsonLine::finished() {
    std::sort(m_members.begin(), m_members.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    QByteArray out("{");
    for (const auto& [key, value] : m_members) {
        if (out.size() > 1) {
            out += ',';
        }
        out += jsonString(QString(key));
        out += ':';
        out += value;
    }
    out += '}';
    return out;
}

} // namespace dalvane::cli
