/*
 * Keeps nested captures as a linked list whose head, currentCapture, is the one that records. The
 * outermost capture installs the Qt message handler and puts the previous one back; inner captures
 * only move the head. They must therefore be destroyed in the reverse order of their construction.
 * A single mutex guards the list and the recorded lines.
 */
#include "tests/support/log_capture.h"

#include <QMutex>
#include <QMutexLocker>

namespace dalvane::testing {

namespace {

// Guards the capture state below and every capture's lines: messages arrive on any thread.
QMutex& captureMutex() {
    static QMutex mutex;
    return mutex;
}

LogCapture* currentCapture = nullptr;
QtMessageHandler handlerBeforeCapturing = nullptr;

} // namespace

LogCapture::LogCapture(const char* category)
    : m_category(category)
    , m_everyCategory(category == nullptr) {
    const QMutexLocker lock(&captureMutex());
    m_enclosing = currentCapture;
    currentCapture = this;
    if (m_enclosing == nullptr) {
        handlerBeforeCapturing = qInstallMessageHandler(&LogCapture::handle);
    }
}

LogCapture::~LogCapture() {
    const QMutexLocker lock(&captureMutex());
    currentCapture = m_enclosing;
    if (m_enclosing == nullptr) {
        qInstallMessageHandler(handlerBeforeCapturing);
    }
}

QStringList LogCapture::lines() const {
    const QMutexLocker lock(&captureMutex());
    return m_lines;
}

void LogCapture::clear() {
    const QMutexLocker lock(&captureMutex());
    m_lines.clear();
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    QtMessageHandler passOn = nullptr;
    {
        const QMutexLocker lock(&captureMutex());
        if (LogCapture* capture = currentCapture;
            capture != nullptr &&
            (capture->m_everyCategory || capture->m_category == context.category)) {
            capture->m_lines << text;
        }
        // Copied under the lock but called after it is released, so other threads can record while
        // the earlier handler is writing.
        passOn = handlerBeforeCapturing;
    }
    if (passOn != nullptr) {
        passOn(type, context, text);
    }
}

} // namespace dalvane::testing
