/*
 * Draws the layered card edges as painted rounded rectangles. Each setter ignores an unchanged
 * value, and otherwise stores it, emits its signal and schedules a repaint. The geometry isn't
 * kept: paint asks cards::deckEdges for it again from the depth, card size and current width.
 */
#include "cards/DeckEdges.h"

#include "cards/CardGeometry.h"

#include <QPainter>

DeckEdges::DeckEdges(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DeckEdges::setDepth(qreal depth)
{
    // The comparison is relative: from 0, even a tiny step counts as a change and repaints.
    if (qFuzzyCompare(m_depth, depth))
        return;
    m_depth = depth;
    emit depthChanged();
    update();
}

void DeckEdges::setCardSize(const QSizeF& size)
{
    if (m_cardSize == size)
        return;
    m_cardSize = size;
    emit cardSizeChanged();
    update();
}

void DeckEdges::setFillColor(const QColor& color)
{
    if (m_fill == color)
        return;
    m_fill = color;
    emit colorsChanged();
    update();
}

void DeckEdges::setStrokeColor(const QColor& color)
{
    if (m_stroke == color)
        return;
    m_stroke = color;
    emit colorsChanged();
    update();
}

void DeckEdges::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    for (const cards::DeckEdge& edge : cards::deckEdges(m_depth, m_cardSize, width())) {
        painter->save();
        painter->setOpacity(edge.opacity);
        const QPointF centre = edge.rect.center();
        // Moves the origin to the edge's centre and back, so the tilt turns the edge in place and
        // not about the item's corner.
        painter->translate(centre);
        painter->rotate(edge.tilt);
        painter->translate(-centre);
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_fill);
        painter->drawRoundedRect(edge.rect, 22, 22);
        // Black at the edge's shade darkens the fill; the outline comes later and keeps its own
        // colour.
        painter->setBrush(QColor::fromRgbF(0, 0, 0, float(edge.shade)));
        painter->drawRoundedRect(edge.rect, 22, 22);
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(m_stroke, 0.5));
        painter->drawRoundedRect(edge.rect, 22, 22);
        painter->restore();
    }
}
