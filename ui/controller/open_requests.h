#pragma once

#include <QObject>
#include <QStringList>
#include <functional>

namespace dalvane::ui {

// Receives the files and folders the application is asked to open: the QFileOpenEvents that the
// host sends the application object for its command line, and that a desktop sends for documents
// opened with the application. Requests that arrive together are handed on as one batch, so that
// the limit on the selection counts them together.
class OpenRequests : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(const QStringList& paths)>;

    // Watches the application object from now on, until destroyed.
    explicit OpenRequests(Handler handler, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Q_SLOT void handOn();

    Handler m_handler;
    QStringList m_pending;
};

} // namespace dalvane::ui
