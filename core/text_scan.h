#pragma once

#include <QStringView>
#include <algorithm>

namespace dalvane::core {

// Reads a text from the front as dates and file names are written: ASCII digits in runs of a fixed
// width, single characters, blanks. Written out rather than matched with regular expressions:
// every movie of a folder has several date texts read, and matching cost more than the rest of
// the decision. Characters are compared one by one here too: QStringView's startsWith() and
// contains() call out to Qt's general search, which cost more than the scan itself.
class TextScan {
public:
    explicit TextScan(QStringView text)
        : m_text(text) {}

    qsizetype position() const { return m_at; }
    void moveTo(qsizetype at) { m_at = at; }
    bool atEnd() const { return m_at == m_text.size(); }
    bool atDigit() const { return !atEnd() && isDigit(m_text[m_at].unicode()); }

    // How many ASCII digits follow in a row.
    qsizetype digitsAhead() const {
        qsizetype at = m_at;
        while (at < m_text.size() && isDigit(m_text[at].unicode())) {
            ++at;
        }
        return at - m_at;
    }

    // The number that `count` ASCII digits here make, into `value`, and past them; false, with
    // nothing read, when any of them is no such digit.
    bool number(qsizetype count, int& value) {
        if (m_text.size() - m_at < count) {
            return false;
        }
        int read = 0;
        for (qsizetype i = m_at; i < m_at + count; ++i) {
            const char16_t unit = m_text[i].unicode();
            if (!isDigit(unit)) {
                return false;
            }
            read = read * 10 + (unit - u'0');
        }
        value = read;
        m_at += count;
        return true;
    }

    // Past one digit or more; false when there is none.
    bool digits() {
        const qsizetype start = m_at;
        while (atDigit()) {
            ++m_at;
        }
        return m_at > start;
    }

    // Past `literal` when the text goes on with it.
    bool skip(QStringView literal) {
        if (m_text.size() - m_at < literal.size()) {
            return false;
        }
        for (qsizetype i = 0; i < literal.size(); ++i) {
            if (m_text[m_at + i] != literal[i]) {
                return false;
            }
        }
        m_at += literal.size();
        return true;
    }

    // Past one character when it is one of `choices`.
    bool skipOneOf(QStringView choices) {
        if (atEnd() || std::find(choices.begin(), choices.end(), m_text[m_at]) == choices.end()) {
            return false;
        }
        ++m_at;
        return true;
    }

    // Past spaces, tabs, line breaks, vertical tabs and form feeds.
    void skipBlanks() {
        while (!atEnd() && isBlank(m_text[m_at].unicode())) {
            ++m_at;
        }
    }

private:
    static bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }
    static bool isBlank(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

    QStringView m_text;
    qsizetype m_at = 0;
};

} // namespace dalvane::core
