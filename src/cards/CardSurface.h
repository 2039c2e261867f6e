#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The paper of a card: a rounded rectangle in the card colour with a hairline rim whose upper half
// catches the light, over a soft drop shadow. The item reaches `shadowPadding` beyond the card on
// every side so the shadow has room: lay it out with anchors.margins: -shadowPadding.
class CardSurface : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY appearanceChanged)
    Q_PROPERTY(QColor edgeColor READ edgeColor WRITE setEdgeColor NOTIFY appearanceChanged)
    // The hairline rim; off where the caller draws its own ring. `lit`: its upper half catches the light.
    Q_PROPERTY(bool edge READ edge WRITE setEdge NOTIFY appearanceChanged)
    Q_PROPERTY(bool lit READ lit WRITE setLit NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shadowOpacity READ shadowOpacity WRITE setShadowOpacity NOTIFY appearanceChanged)
    Q_PROPERTY(qreal shadowRadius READ shadowRadius WRITE setShadowRadius NOTIFY shadowPaddingChanged)
    Q_PROPERTY(qreal shadowOffsetY READ shadowOffsetY WRITE setShadowOffsetY NOTIFY shadowPaddingChanged)
    Q_PROPERTY(qreal shadowPadding READ shadowPadding NOTIFY shadowPaddingChanged)

public:
    explicit CardSurface(QQuickItem* parent = nullptr);

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    QColor edgeColor() const { return m_edgeColor; }
    void setEdgeColor(const QColor& color);
    bool edge() const { return m_edge; }
    void setEdge(bool edge);
    bool lit() const { return m_lit; }
    void setLit(bool lit);
    qreal shadowOpacity() const { return m_shadowOpacity; }
    void setShadowOpacity(qreal opacity);
    qreal shadowRadius() const { return m_shadowRadius; }
    void setShadowRadius(qreal radius);
    qreal shadowOffsetY() const { return m_shadowOffsetY; }
    void setShadowOffsetY(qreal offset);
    qreal shadowPadding() const;

    void paint(QPainter* painter) override;

signals:
    void appearanceChanged();
    void shadowPaddingChanged();

private:
    qreal m_radius = 24;
    QColor m_color = Qt::white;
    QColor m_edgeColor = QColor(0, 0, 0, 26);
    bool m_edge = true;
    bool m_lit = true;
    qreal m_shadowOpacity = 0;
    qreal m_shadowRadius = 0;
    qreal m_shadowOffsetY = 0;
};
