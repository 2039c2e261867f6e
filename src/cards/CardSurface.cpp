/*
 * Paints a card's paper in layers: the shadow, the filled rounded rectangle, then the rim. Setters
 * store a value and emit a signal only when it changes, and the constructor ties both signals to a
 * repaint. The shadow's radius and offset also decide the padding, which paint takes off the
 * item's size to find the card.
 */
#include "cards/CardSurface.h"

#include "cards/SoftShadow.h"

#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace {

// The hairline of a card's rim and the light catching its upper half, both inside the edge.
void paintRim(QPainter* painter, const QRectF& card, double radius, const QColor& hairline, bool lit)
{
    painter->setBrush(Qt::NoBrush);
    // The pen is centred on its path, so moving the path in by half the pen's width keeps the
    // whole stroke inside the card. The radius shrinks by the same amount to keep the corners
    // concentric.
    painter->setPen(QPen(hairline, 0.5));
    painter->drawRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), radius - 0.25, radius - 0.25);
    if (!lit)
        return;
    // The gradient ends at the card's middle and stays transparent below it, so the full outline
    // can be stroked while only the upper half shows.
    QLinearGradient light(card.topLeft(), QPointF(card.left(), card.center().y()));
    light.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.16f));
    light.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    painter->setPen(QPen(QBrush(light), 1));
    painter->drawRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
}

} // namespace

CardSurface::CardSurface(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &CardSurface::appearanceChanged, this, [this] { update(); });
    connect(this, &CardSurface::shadowPaddingChanged, this, [this] { update(); });
}

void CardSurface::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit appearanceChanged();
}

void CardSurface::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit appearanceChanged();
}

void CardSurface::setEdgeColor(const QColor& color)
{
    if (m_edgeColor == color)
        return;
    m_edgeColor = color;
    emit appearanceChanged();
}

void CardSurface::setEdge(bool edge)
{
    if (m_edge == edge)
        return;
    m_edge = edge;
    emit appearanceChanged();
}

void CardSurface::setLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    emit appearanceChanged();
}

void CardSurface::setShadowOpacity(qreal opacity)
{
    // Against zero, qFuzzyCompare matches only an exact zero, so any step away from the default of
    // 0 counts as a change.
    if (qFuzzyCompare(m_shadowOpacity, opacity))
        return;
    m_shadowOpacity = opacity;
    emit appearanceChanged();
}

void CardSurface::setShadowRadius(qreal radius)
{
    if (qFuzzyCompare(m_shadowRadius, radius))
        return;
    m_shadowRadius = radius;
    // The padding is derived from this value, so its own signal is needed for bindings on
    // shadowPadding to follow.
    emit shadowPaddingChanged();
}

void CardSurface::setShadowOffsetY(qreal offset)
{
    if (qFuzzyCompare(m_shadowOffsetY, offset))
        return;
    m_shadowOffsetY = offset;
    emit shadowPaddingChanged();
}

qreal CardSurface::shadowPadding() const
{
    // A radius of 10.5 with an offset of -4 gives 2 * 11 + 4 = 26 on every side. Without a radius
    // no shadow is drawn, so the offset alone adds nothing.
    return m_shadowRadius > 0 ? 2 * std::ceil(m_shadowRadius) + std::ceil(std::abs(m_shadowOffsetY)) : 0;
}

void CardSurface::paint(QPainter* painter)
{
    const double pad = shadowPadding();
    const QRectF card = QRectF(0, 0, width(), height()).adjusted(pad, pad, -pad, -pad);
    // An item no larger than its padding on both sides has no card left to paint.
    if (card.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    if (m_shadowRadius > 0)
        softShadow::drawRoundedShadow(painter, card, m_radius, m_shadowRadius, m_shadowOffsetY, m_shadowOpacity);
    painter->setPen(Qt::NoPen);
    painter->setBrush(m_color);
    painter->drawRoundedRect(card, m_radius, m_radius);
    if (m_edge)
        paintRim(painter, card, m_radius, m_edgeColor, m_lit);
}
