#pragma once

#include <QByteArray>
#include <QStringList>
#include <QtGlobal>

namespace dalvane::testing {

// Records the messages of one logging category (of every category, given nullptr) from any thread
// while it lives. Each message still goes on to the handler that was installed before the first
// capture, so the test log shows it too. Captures may nest: the newest one records.
class LogCapture {
public:
    explicit LogCapture(const char* category);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    void clear();

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& text);

    QByteArray m_category;
    bool m_everyCategory;
    QStringList m_lines;
    LogCapture* m_enclosing = nullptr;
};

} // namespace dalvane::testing
