#pragma once

#include "kit/window.h"

namespace dalvane::host {

// The main window: shows the engine's view controller, and keeps the frame the main interface
// file gave it.
class MainWindow : public kit::Window {
    Q_OBJECT

public:
    MainWindow(const QRect& contentRect, kit::StyleMask style, bool defer);

    // Brings up the engine's view controller as the content and registers the host's plugins
    // with it.
    void awakeFromNib() override;
};

} // namespace dalvane::host
