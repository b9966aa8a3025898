#include "cli/console.h"

#include <unistd.h>

namespace dalvane::cli {

namespace {

bool isTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

} // namespace

Console::Console(std::FILE* out, std::FILE* err)
    : m_out(out)
    , m_err(err)
    , m_outputIsTerminal(isTerminal(out))
    , m_progressAllowed(m_outputIsTerminal && isTerminal(err)) {}

void Console::writeResult(const QString& line) {
    clearProgress();
    write(m_out, line);
}

void Console::writeError(const QString& line) {
    clearProgress();
    write(m_err, line);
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
    if (!m_progressShown) {
        return;
    }
    std::fputs("\r\033[K", m_err);
    std::fflush(m_err);
    m_progressShown = false;
}

void Console::write(std::FILE* stream, const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Rows appear as each movie is done, also when another program reads them through a pipe.
    std::fflush(stream);
}

} // namespace dalvane::cli
