#include "platform/GraphicsWarmUp.h"

#include "platform/Display.h"

#include <QImageReader>
#include <QOpenGLContext>
#include <QQuickWindow>

GraphicsWarmUp::GraphicsWarmUp()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL || !drawsOnADisplay())
        return;
    m_thread = std::jthread([] {
        // Qt answers once per process, with a context of its own made for the question; the
        // driver stays loaded for the connection to the display.
        static_cast<void>(QOpenGLContext::supportsThreadedOpenGL());
        static_cast<void>(QImageReader::supportedImageFormats());
    });
}

void GraphicsWarmUp::finish()
{
    if (m_thread.joinable())
        m_thread.join();
}
