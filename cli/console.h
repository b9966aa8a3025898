#pragma once

#include <QString>
#include <QTimer>
#include <cstdio>

namespace dalvane::cli {

// `text` as one line that shows what it holds and cannot steer the terminal: control characters
// (line breaks, tabs, ESC and the rest), line and paragraph separators and the marks that reorder
// text written right to left are shown escaped (\n, \t, \x1b, \u202e). Names and values come
// from files that anyone may have made. With a maximum length, a longer text is cut and says so.
QString displayText(const QString& text, qsizetype maxLength = -1);
// Long enough for any failure the system or the application words, short enough that a value
// made to flood the terminal does not.
inline constexpr qsizetype maxMessageLength = 300;

// Standard output for results, standard error for errors and the progress line. The progress line
// exists whenever standard error is a terminal, so that results written to a file or a pipe still
// show how far the work is; it never goes into piped output. A result on the same terminal, or an
// error, printed meanwhile first wipes it so that nothing is left half-overwritten.
//
// Results written to a terminal appear at once. Written to a pipe or a file they are gathered and
// handed over in blocks, a system call for many rows: when the block is full, and at the latest a
// moment after a row was written, so that the next program still sees each row at once while the
// movies read go by faster than it could tell. An error first hands over the results before it, so
// that the two streams sent to one place keep their order.
class Console {
public:
    Console(std::FILE* out, std::FILE* err);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool outputIsTerminal() const { return m_outputIsTerminal; }
    bool progressAllowed() const { return m_progressAllowed; }

    // One line each, without its line break.
    void writeResult(const QString& line);
    // The same, already encoded in UTF-8.
    void writeResult(const QByteArray& line);
    void writeError(const QString& line);

    // Replaces the progress line; does nothing when standard error is not a terminal.
    void showProgress(const QString& text);
    void clearProgress();

private:
    void write(std::FILE* stream, const QByteArray& line);
    void flush();

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_outputIsTerminal;
    bool m_progressAllowed;
    bool m_progressShown = false;
    // Runs on the caller's event loop: a piped row waits for it at most this long.
    QTimer m_handOver;
};

} // namespace dalvane::cli
