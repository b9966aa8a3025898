#pragma once

#include <QImage>
#include <QList>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

namespace dalvane::testing {

// A private X server (Xvfb, 1280x1024, 24-bit colour, no window manager) for running the real
// program and acting on it as a person would: through the mouse, the keyboard and what the screen
// shows. Input and window queries go through xdotool, screenshots through ImageMagick's import,
// and closing a window through the same request a window manager's close button sends. Where any
// of these is missing skipReason() says which.
class XSession {
public:
    using WindowId = quint32;

    // A server whose one screen has this size in pixels.
    explicit XSession(QSize screen = QSize(1280, 1024));
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Empty while the server runs; otherwise why it does not.
    QString skipReason() const { return m_skipReason; }
    QString display() const { return m_display; }

    // For programs started on this server: its display, a home and runtime folder of their own
    // (so that nothing of the user's settings or desktop leaks in, such as Qt's remembered dialog
    // folder or a desktop's native file dialog), and the debug output of the product's logging
    // categories switched on.
    QProcessEnvironment environment() const;

    // The visible top-level window whose title is exactly `title`, once there is one.
    std::optional<WindowId> waitForWindow(const QString& title, int timeoutMs) const;
    // The top-level window that has the keyboard focus, itself or in a window inside it, once it
    // is another than `other`.
    std::optional<WindowId> waitForFocusOtherThan(WindowId other, int timeoutMs) const;
    // The window's area on the screen, without decorations (this server has none).
    QRect geometry(WindowId window) const;

    // Starts a window manager (Openbox) on the server, as a desktop has one: windows get a title
    // bar and a border from then on. Empty once it manages the screen; otherwise why not.
    QString startWindowManager();
    // The managed window whose title is exactly `title`, once the window manager has framed it.
    std::optional<WindowId> waitForFramedWindow(const QString& title, int timeoutMs) const;
    // A framed window's area on the screen with the title bar and border the window manager drew
    // around it.
    QRect frameGeometry(WindowId window) const;

    // Clicks at `position`, then moves the pointer to the screen's corner.
    void click(QPoint position) const;
    void type(const QString& text) const;
    void key(const QString& keys) const;
    QImage screenshot() const;

    // Asks the window to close, as a window manager's close button does (WM_DELETE_WINDOW).
    bool closeWindow(WindowId window) const;

private:
    QString xdotool(const QStringList& arguments) const;
    // The top-level window that is `window` or holds it; nothing when `window` is the root or
    // gone.
    std::optional<WindowId> topLevelOf(WindowId window) const;

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QTemporaryDir m_home;
    QString m_display;
    QString m_skipReason;
};

} // namespace dalvane::testing
