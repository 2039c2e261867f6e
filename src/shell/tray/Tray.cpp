#include "shell/tray/Tray.h"

#include "shell/Scenes.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QScreen>

namespace {

constexpr int panelGap = 6;

// A tray with a slot, drawn in code, readable on light and dark panels alike.
QIcon trayIcon()
{
    QIcon icon;
    for (const int side : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal unit = side / 16.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x5e, 0x5c, 0xe6));
        painter.drawRoundedRect(QRectF(0.5, 0.5, side - 1.0, side - 1.0), 3.5 * unit, 3.5 * unit);
        QPainterPath tray;
        tray.moveTo(3.5 * unit, 8 * unit);
        tray.lineTo(6 * unit, 8 * unit);
        tray.lineTo(6.8 * unit, 9.6 * unit);
        tray.lineTo(9.2 * unit, 9.6 * unit);
        tray.lineTo(10 * unit, 8 * unit);
        tray.lineTo(12.5 * unit, 8 * unit);
        tray.lineTo(12.5 * unit, 12 * unit);
        tray.lineTo(3.5 * unit, 12 * unit);
        tray.closeSubpath();
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1.3 * unit, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tray);
        painter.drawLine(QPointF(5 * unit, 4.5 * unit), QPointF(11 * unit, 4.5 * unit));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

Tray::Tray(QQmlEngine& engine, QObject* parent)
    : QObject(parent)
    , m_engine(engine)
{
    m_icon.setIcon(trayIcon());
    m_icon.setToolTip(QStringLiteral("Varnholt"));
    connect(&m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::MiddleClick)
            togglePanel();
    });
    m_icon.show();
}

Tray::~Tray() = default;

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
    // Under the icon where the desktop says where it is, else at the pointer, kept on screen.
    const QRect iconArea = m_icon.geometry();
    const QPoint anchor = iconArea.isValid() ? iconArea.center() : QCursor::pos();
    QScreen* screen = QGuiApplication::screenAt(anchor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = m_panel->size();
    const int x = std::clamp(
        anchor.x() - size.width() / 2, area.left(), std::max(area.left(), area.right() - size.width()));
    const bool below = anchor.y() < area.center().y();
    const int y = below ? anchor.y() + panelGap : anchor.y() - size.height() - panelGap;
    m_panel->setPosition(x, std::clamp(y, area.top(), std::max(area.top(), area.bottom() - size.height())));
}
