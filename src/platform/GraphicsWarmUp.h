#pragma once

#include <thread>

// A window's first frame waits for the OpenGL driver to load, and with a software renderer that
// means mapping and linking a whole compiler; Qt loads it on the main thread as the first window
// is made, before a single view is built. Made as the program starts, this loads the driver on a
// thread of its own while the views are being built, and waits for that thread when it goes.
class GraphicsWarmUp
{
public:
    // After the application object; does nothing where the windows don't draw with OpenGL.
    GraphicsWarmUp();

private:
    std::jthread m_thread;
};
