#include "platform/GraphicsWarmUp.h"

#include <QGuiApplication>
#include <QOpenGLContext>
#include <QQuickWindow>

GraphicsWarmUp::GraphicsWarmUp()
{
    const QString platform = QGuiApplication::platformName();
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL
        || platform == QLatin1StringView("offscreen") || platform == QLatin1StringView("minimal"))
        return;
    // The context is only made, never made current: loading the driver is the point. The driver
    // stays loaded for the connection to the display, whichever thread made the context.
    m_thread = std::jthread([] {
        QOpenGLContext context;
        static_cast<void>(context.create());
    });
}
