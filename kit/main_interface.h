#pragma once

#include "kit/window.h"

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>

namespace dalvane::kit {

// What the main interface file describes: the application's names, the delegate's class, and
// the one window with its class, title, frame, style and the delegate outlet that refers to it.
//
// The file is JSON:
//   {
//     "application": { "name": "...", "desktopFileName": "..." },    (optional, both keys too)
//     "delegate": { "class": "AppDelegate" },
//     "window": {
//       "class": "MainWindow", "title": "...",
//       "frame": { "x": 0, "y": 0, "width": 800, "height": 600 },
//       "minSize": { "width": 480, "height": 360 },                    (optional, none)
//       "style": [ "titled", "closable", "miniaturizable", "resizable" ],
//       "backing": "buffered",         (optional, and the only value: Qt buffers every window)
//       "defer": true,                                                (optional, true)
//       "outlet": "mainWindow"          (optional: the delegate property set to this window)
//     }
//   }
// Keys that are not listed here are refused, so that a misspelt one cannot go unnoticed.
struct MainInterface {
    QString applicationName;
    QString desktopFileName;
    QString delegateClass;
    QString windowClass;
    QString windowTitle;
    QRect windowFrame;
    // Empty when the window may be made as small as the window system allows.
    QSize windowMinSize;
    StyleMask windowStyle;
    bool windowDefer = true;
    // Empty when the window is connected to no outlet.
    QString windowOutlet;

    // Throws InterfaceError naming what is wrong.
    static MainInterface fromJson(const QByteArray& json);
    // Reads the file at `path` (a resource path such as ":/kit/main_interface.json").
    static MainInterface load(const QString& path);
};

} // namespace dalvane::kit
