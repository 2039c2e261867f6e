#pragma once

#include <thread>

// A window's first frame waits for the OpenGL driver to load, and with a software renderer that
// means mapping and linking a whole compiler. Qt loads it on the main thread as the first window
// is made, to check whether the driver can draw from a thread of its own, and the picture formats'
// plugins as the first image loads. Made as the program starts, this does both on a thread of its
// own while the views are read.
class GraphicsWarmUp
{
public:
    // After the application object; does nothing where the windows don't draw with OpenGL.
    GraphicsWarmUp();

    // Waits for the thread. Before the first window is made: that window asks for the answer of
    // the check, which must be complete by then.
    void finish();

private:
    std::jthread m_thread;
};
