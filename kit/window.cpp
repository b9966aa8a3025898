#include "kit/window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>

namespace dalvane::kit {

namespace {

Qt::WindowFlags flagsForStyle(StyleMask style) {
    if (!style.testFlag(StyleMaskFlag::Titled)) {
        return Qt::Window | Qt::FramelessWindowHint;
    }
    Qt::WindowFlags flags =
        Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    flags.setFlag(Qt::WindowCloseButtonHint, style.testFlag(StyleMaskFlag::Closable));
    flags.setFlag(Qt::WindowMinimizeButtonHint, style.testFlag(StyleMaskFlag::Miniaturizable));
    flags.setFlag(Qt::WindowMaximizeButtonHint, style.testFlag(StyleMaskFlag::Resizable));
    return flags;
}

} // namespace

Window::Window(const QRect& contentRect, StyleMask style, bool defer)
    : QWidget(nullptr, flagsForStyle(style))
    , m_style(style) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setFrame(contentRect, false);
    if (!defer) {
        winId();
    }
}

void Window::closeEvent(QCloseEvent* event) {
    if (m_contentViewController && !m_contentViewController->viewShouldClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void Window::fitToScreen() {
    setFrame(constrainFrameRect(frame()), isVisible());
    m_fitWhenFramed = true;
}

void Window::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_fitWhenFramed && windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
    }
}

// A frame that fits the screen may not fit once the window manager adds a title bar (at twice the
// scale on a small screen, say): the title bar would be out of reach. Fitted again, once, as soon
// as the window is on the screen and its decorations are known.
bool Window::eventFilter(QObject* watched, QEvent* event) {
    if (watched == windowHandle() && event->type() == QEvent::Expose &&
        windowHandle()->isExposed() && m_fitWhenFramed) {
        m_fitWhenFramed = false;
        windowHandle()->removeEventFilter(this);
        if (const QRect fitted = constrainFrameRect(frame()); fitted != frame()) {
            setFrame(fitted, true);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The view goes before its controller, which may own what the view draws from.
Window::~Window() {
    delete m_contentView;
}

QRect Window::frame() const {
    return geometry();
}

void Window::setFrame(const QRect& frame, bool display) {
    if (m_style.testFlag(StyleMaskFlag::Resizable)) {
        setMinimumSize(m_minSize.isValid() ? m_minSize : QSize(0, 0));
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(frame.size());
    }
    setGeometry(frame);
    if (display && isVisible()) {
        repaint();
    }
}

void Window::setMinSize(const QSize& size) {
    m_minSize = size;
    if (m_style.testFlag(StyleMaskFlag::Resizable)) {
        setMinimumSize(size.isValid() ? size : QSize(0, 0));
    }
}

QRect Window::constrainFrameRect(const QRect& frame) const {
    const QScreen* screen = QGuiApplication::screenAt(frame.center());
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen == nullptr) {
        return frame;
    }
    // Unknown, and taken as none, until the window manager has framed the shown window.
    const QMargins decorations =
        windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QRect usable = screen->availableGeometry().marginsRemoved(decorations);
    const QSize size = frame.size().boundedTo(usable.size()).expandedTo(m_minSize);
    const int x = std::clamp(frame.x(), usable.left(),
                             std::max(usable.left(), usable.right() + 1 - size.width()));
    const int y = std::clamp(frame.y(), usable.top(),
                             std::max(usable.top(), usable.bottom() + 1 - size.height()));
    return {QPoint(x, y), size};
}

void Window::setContentViewController(std::unique_ptr<ViewController> controller) {
    delete m_contentView;
    m_contentViewController = std::move(controller);
    if (!m_contentViewController) {
        return;
    }
    QWidget* view = m_contentViewController->view();
    const QSize viewSize = view->size();
    m_contentView = view;
    layout()->addWidget(view);
    setFrame(QRect(frame().topLeft(), viewSize), false);
}

void Window::awakeFromNib() {}

} // namespace dalvane::kit
