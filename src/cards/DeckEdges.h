#pragma once

#include "cards/CardGeometry.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The edges of the cards still waiting behind the deck: one per card up to eight, then fewer, each a
// little lower, narrower and darker than the one above it, casually turned. The item is as wide as
// the card and 140 points higher; its top is the card's top. `depth` may be fractional while it
// animates: the deepest edge then fades.
class DeckEdges : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal depth READ depth WRITE setDepth NOTIFY depthChanged)
    Q_PROPERTY(QSizeF cardSize READ cardSize WRITE setCardSize NOTIFY cardSizeChanged)
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY colorsChanged)

public:
    explicit DeckEdges(QQuickItem* parent = nullptr);

    qreal depth() const { return m_depth; }
    void setDepth(qreal depth);
    QSizeF cardSize() const { return m_cardSize; }
    void setCardSize(const QSizeF& size);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    QColor strokeColor() const { return m_stroke; }
    void setStrokeColor(const QColor& color);

    void paint(QPainter* painter) override;

signals:
    void depthChanged();
    void cardSizeChanged();
    void colorsChanged();

private:
    qreal m_depth = 0;
    QSizeF m_cardSize = cards::cardSize;
    QColor m_fill = Qt::white;
    QColor m_stroke = QColor(0, 0, 0, 26);
};
