#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace dalvane::testing {

// Redirects one of the process's standard streams (STDOUT_FILENO or STDERR_FILENO) into a
// temporary file until text() is called or the object goes, so that a test can read what the
// code under test wrote there.
class CapturedOutput {
public:
    explicit CapturedOutput(int descriptor)
        : m_descriptor(descriptor) {
        std::fflush(nullptr);
        if (m_file.open()) {
            m_saved = dup(m_descriptor);
            dup2(m_file.handle(), m_descriptor);
        }
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;
    ~CapturedOutput() { restore(); }

    // Ends the capture and returns everything written meanwhile.
    QByteArray text() {
        restore();
        QFile written(m_file.fileName());
        return written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    }

private:
    void restore() {
        if (m_saved >= 0) {
            std::fflush(nullptr);
            dup2(m_saved, m_descriptor);
            close(m_saved);
            m_saved = -1;
        }
    }

    int m_descriptor;
    int m_saved = -1;
    QTemporaryFile m_file;
};

} // namespace dalvane::testing
