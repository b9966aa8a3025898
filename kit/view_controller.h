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
};

} // namespace dalvane::kit
