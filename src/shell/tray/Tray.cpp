#include "shell/tray/Tray.h"

#include "app/Inbox.h"
#include "motion/Motion.h"
#include "shell/Scenes.h"
#include "shell/tray/TrayColors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

namespace {

constexpr int panelGap = 6;

} // namespace

Tray::Tray(QQmlEngine& engine, Inbox* inbox, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
    , m_inbox(inbox)
    , m_animation([] { return Motion::shared().reduced(); })
{
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::MiddleClick)
            togglePanel();
    });
    connect(&m_animation, &ArrivalAnimation::pictureChanged, this, &Tray::redraw);
    if (m_inbox)
        connect(m_inbox, &Inbox::changed, this, &Tray::followCount);
    // The stroke follows the desktop's colour scheme when it changes.
    qGuiApp->installEventFilter(this);
    followCount();
    redraw();
    m_icon.show();
}

Tray::~Tray()
{
    // No frame is drawn for an icon that is gone.
    m_animation.stop();
    qGuiApp->removeEventFilter(this);
}

bool Tray::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationPaletteChange)
        redraw();
    return QObject::eventFilter(watched, event);
}

void Tray::followCount()
{
    const int count = m_inbox ? m_inbox->count() : 0;
    m_animation.setCount(count);
    const QString text = trayArt::countText(count);
    if (m_icon.toolTip() != text) {
        m_icon.setToolTip(text);
        redraw();
    }
}

void Tray::redraw()
{
    m_icon.setIcon(trayArt::icon(m_animation.picture(), trayStrokeColor(), m_inbox ? m_inbox->count() : 0));
}

void Tray::togglePanel()
{
    if (m_panel && m_panel->isVisible()) {
        hidePanel();
        return;
    }
    if (!m_panel) {
        QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Varnholt/TrayPanel.qml")));
        m_panel.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!m_panel)
            return;
    }
    placePanel();
    bringForward(*m_panel);
}

void Tray::hidePanel()
{
    if (m_panel)
        m_panel->hide();
}

void Tray::placePanel()
{
    // Under the icon when the desktop tells where it is and the pointer is on it (the click that
    // opened the panel), else at the pointer: a StatusNotifierItem's place is never known, and an
    // XEmbed icon's may be told relative to its tray rather than to the screen.
    const QRect iconArea = m_icon.geometry();
    const QPoint pointer = QCursor::pos();
    const QPoint anchor = iconArea.isValid() && iconArea.contains(pointer) ? iconArea.center() : pointer;
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The panel is never taller than the screen's free area: its sections scroll instead.
    m_panel->setProperty("availableHeight", area.height() - 2 * panelGap);
    const QSize size = m_panel->size();
    const int x = std::clamp(
        anchor.x() - size.width() / 2, area.left(), std::max(area.left(), area.right() - size.width()));
    const bool below = anchor.y() < area.center().y();
    const int y = below ? anchor.y() + panelGap : anchor.y() - size.height() - panelGap;
    m_panel->setPosition(x, std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height())));
}
