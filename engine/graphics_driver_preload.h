#pragma once

#include <QThread>
#include <memory>

namespace dalvane::engine {

// Loads the graphics driver on a thread of its own while the application's thread goes on, for
// instance building the UI. A process loads its OpenGL driver once, when it first makes a context,
// and that is the longest single step before a Qt Quick window's first frame: dozens of libraries,
// the shader compiler among them, mapped and relocated. Nothing is loaded when the scene graph
// does not draw with OpenGL.
//
// The platform's OpenGL support is not made to be set up by two threads at once: until
// waitUntilLoaded() returns, the application's thread makes no window that draws with OpenGL.
class GraphicsDriverPreload {
public:
    GraphicsDriverPreload();
    ~GraphicsDriverPreload();

    GraphicsDriverPreload(const GraphicsDriverPreload&) = delete;
    GraphicsDriverPreload& operator=(const GraphicsDriverPreload&) = delete;

    void waitUntilLoaded();

private:
    std::unique_ptr<QThread> m_thread;
};

} // namespace dalvane::engine
