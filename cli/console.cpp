/*
 * Sends rows to two stdio streams, whose handling is settled once, at construction, by whether
 * each is a terminal. Rows for a terminal are flushed one by one; others stay in the stdio buffer
 * until it fills, the one-shot timer fires or an error is written. The writers print a line as
 * given, so text taken from files has to pass through displayText first.
 */
#include "cli/console.h"

#include <chrono>
#include <unistd.h>

namespace dalvane::cli {

namespace {

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

bool needsEscape(char16_t c) {
    return c < 0x20 || (c >= 0x7f && c < 0xa0) || c == 0x2028 || c == 0x2029 ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

QString escaped(char16_t c) {
    switch (c) {
    case u'\n':
        return QStringLiteral("\\n");
    case u'\r':
        return QStringLiteral("\\r");
    case u'\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    if (c < 0x100) {
        return QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
    }
    return QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
}

// Short enough to pass for at once, long enough to gather the rows of hundreds of movies.
constexpr std::chrono::milliseconds handOverDelay{50};

} // namespace

QString displayText(const QString& text, qsizetype maxLength) {
    // The limit counts UTF-16 units of the text before escaping, so the result can be longer than
    // maxLength. A negative limit means no cut.
    const bool cut = maxLength >= 0 && text.size() > maxLength;
    QStringView shown = cut ? QStringView(text).first(maxLength) : QStringView(text);
    // A cut must not split a surrogate pair. With a limit of 3, "ab", an emoji and "c" (5 units)
    // keep only "ab", and the note counts 3 not shown.
    if (cut && !shown.isEmpty() && shown.back().isHighSurrogate()) {
        shown.chop(1);
    }
    QString line;
    line.reserve(shown.size());
    for (const QChar c : shown) {
        if (needsEscape(c.unicode())) {
            line += escaped(c.unicode());
        } else {
            line += c;
        }
    }
    if (cut) {
        line += QStringLiteral("… (%1 more characters not shown)").arg(text.size() - shown.size());
    }
    return line;
}

Console::Console(std::FILE* out, std::FILE* err)
    : m_out(out)
    , m_err(err)
    , m_outputIsTerminal(isTerminal(out))
    , m_progressAllowed(isTerminal(err)) {
    m_handOver.setSingleShot(true);
    m_handOver.setInterval(handOverDelay);
    QObject::connect(&m_handOver, &QTimer::timeout, &m_handOver, [this] { flush(); });
}

void Console::writeResult(const QString& line) {
    writeResult(line.toUtf8());
}

void Console::writeResult(const QByteArray& line) {
    // Rows written elsewhere leave the terminal's progress line as it is.
    if (m_outputIsTerminal) {
        clearProgress();
    }
    write(m_out, line);
    if (m_outputIsTerminal) {
        std::fflush(m_out);
    } else if (!m_handOver.isActive()) {
        m_handOver.start();
    }
}

void Console::writeError(const QString& line) {
    clearProgress();
    flush();
    write(m_err, line.toUtf8());
    std::fflush(m_err);
}

void Console::flush() {
    m_handOver.stop();
    std::fflush(m_out);
}

void Console::showProgress(const QString& text) {
    if (!m_progressAllowed) {
        return;
    }
    // Carriage return, the text, then erase what a longer earlier text left to the right.
    std::fputs("\r", m_err);
    std::fputs(text.toUtf8().constData(), m_err);
    std::fputs("\033[K", m_err);
    std::fflush(m_err);
    m_progressShown = true;
}

void Console::clearProgress() {
    // The flag is set only where progress is allowed, so no escape sequence reaches a standard
    // error that is not a terminal.
    if (!m_progressShown) {
        return;
    }
    std::fputs("\r\033[K", m_err);
    std::fflush(m_err);
    m_progressShown = false;
}

void Console::write(std::FILE* stream, const QByteArray& line) {
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stream);
    std::fputc('\n', stream);
}

} // namespace dalvane::cli
