#pragma once

#include <QString>
#include <cstdio>

namespace dalvane::cli {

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
