#pragma once

#include <QString>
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
// exists only while both streams are a terminal: piped output stays clean for the next program, and
// a result or an error printed meanwhile first wipes it so that nothing is left half-overwritten.
class Console {
public:
    Console(std::FILE* out, std::FILE* err);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    bool outputIsTerminal() const { return m_outputIsTerminal; }

    // One line each, without its line break.
    void writeResult(const QString& line);
    void writeError(const QString& line);

    // Replaces the progress line; does nothing when output is not a terminal.
    void showProgress(const QString& text);
    void clearProgress();

private:
    void write(std::FILE* stream, const QString& line);

    std::FILE* m_out;
    std::FILE* m_err;
    bool m_outputIsTerminal;
    bool m_progressAllowed;
    bool m_progressShown = false;
};

} // namespace dalvane::cli
