#pragma once

#include <QObject>

class QWidget;

namespace dalvane::kit {

// Manages one view. A window shows the view of its content view controller.
class ViewController : public QObject {
    Q_OBJECT

public:
    ViewController() = default;
    ~ViewController() override;

    // The view this controller manages; it belongs to the controller until a window shows it.
    virtual QWidget* view() = 0;
    // Asked when the user closes the window that shows the view. False keeps the window open: the
    // view has work to finish first, and closes the window itself once it may.
    virtual bool viewShouldClose() { return true; }
};

} // namespace dalvane::kit
