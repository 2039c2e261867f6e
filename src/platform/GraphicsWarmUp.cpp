#include "platform/GraphicsWarmUp.h"

#include "platform/Display.h"

#include <QOpenGLContext>
#include <QQuickWindow>

GraphicsWarmUp::GraphicsWarmUp()
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL || !drawsOnADisplay())
        return;
    // The context is only made, never made current: loading the driver is the point. The driver
    // stays loaded for the connection to the display, whichever thread made the context.
    m_thread = std::jthread([] {
        QOpenGLContext context;
        static_cast<void>(context.create());
    });
}
