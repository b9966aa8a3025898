#pragma once

#include "kit/view_controller.h"

#include <QFlags>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <memory>

namespace dalvane::kit {

enum class StyleMaskFlag {
    Titled = 0x1,
    Closable = 0x2,
    Miniaturizable = 0x4,
    Resizable = 0x8,
};
Q_DECLARE_FLAGS(StyleMask, StyleMaskFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(StyleMask)

// A top-level window whose content is the view of its content view controller.
//
// Its frame is its rectangle on the screen without the decorations a window manager adds, in
// screen coordinates with the origin at the top left.
class Window : public QWidget {
    Q_OBJECT

public:
    // A window whose content area is `contentRect`. Unless `defer` is set, the native window is
    // created right away instead of when the window is first shown.
    Window(const QRect& contentRect, StyleMask style, bool defer);
    ~Window() override;

    StyleMask styleMask() const { return m_style; }

    QRect frame() const;
    // Moves and resizes the window; with `display` a visible window is redrawn at once.
    void setFrame(const QRect& frame, bool display);
    // The smallest size the user may give a resizable window; an empty size sets none.
    void setMinSize(const QSize& size);
    // `frame` moved and, if need be, shrunk (never below the minimum size) so that it lies, with
    // the decorations the window manager gave the window once shown, within the usable area of
    // the screen it is mostly on, or of the primary screen when it is on none.
    QRect constrainFrameRect(const QRect& frame) const;
    // Fits the frame to the screen with constrainFrameRect(), and once more as soon as the shown
    // window's decorations are known.
    void fitToScreen();

    ViewController* contentViewController() const { return m_contentViewController.get(); }
    // Shows `controller`'s view as the whole content and keeps the controller. The window takes
    // the size of that view, as the controller laid it out; a window that must keep its own frame
    // sets it again afterwards.
    void setContentViewController(std::unique_ptr<ViewController> controller);

    // Once, after the main interface file has made the window and connected its outlets, and
    // before it is shown.
    virtual void awakeFromNib();

protected:
    // The content view controller may keep the window open.
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Waits for the first time the window is on the screen: its decorations are known then.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    StyleMask m_style;
    QSize m_minSize;
    std::unique_ptr<ViewController> m_contentViewController;
    QPointer<QWidget> m_contentView;
    // Whether fitToScreen() asked to fit the frame again once the decorations are known.
    bool m_fitWhenFramed = false;
};

} // namespace dalvane::kit
