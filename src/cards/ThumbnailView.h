#pragma once

#include "cards/SoftShadow.h"
#include "cards/ThumbnailLoader.h"

#include <QColor>
#include <QQuickPaintedItem>
#include <QVariantAnimation>
#include <QtQml/qqmlregistration.h>

// The one picture of a file on every card: filling the frame it is given, it shows the cached
// picture at once when there is one, else the kind's symbol on a tinted backdrop until the loaded
// picture fades in. Photographs get a blurred copy behind them; pictures with transparency a
// checkerboard; icons and document pages float smaller, with a shadow. Clipped to a rounded
// rectangle whose corners may each be rounded or square.
class ThumbnailView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY kindChanged)
    Q_PROPERTY(qreal side READ side WRITE setSide NOTIFY sideChanged)
    Q_PROPERTY(bool crops READ crops WRITE setCrops NOTIFY cropsChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Which corners are rounded: 1 top left, 2 top right, 4 bottom left, 8 bottom right.
    Q_PROPERTY(int corners READ corners WRITE setCorners NOTIFY cornersChanged)
    // Black laid over the whole picture, 0 to 1.
    Q_PROPERTY(qreal veil READ veil WRITE setVeil NOTIFY veilChanged)
    Q_PROPERTY(bool hasThumbnail READ hasThumbnail NOTIFY thumbnailChanged)
    Q_PROPERTY(bool isIcon READ isIcon NOTIFY thumbnailChanged)
    Q_PROPERTY(bool isArt READ isArt NOTIFY thumbnailChanged)
    Q_PROPERTY(bool isTransparent READ isTransparent NOTIFY thumbnailChanged)
    Q_PROPERTY(bool fillsFrame READ fillsFrame NOTIFY thumbnailChanged)

public:
    explicit ThumbnailView(QQuickItem* parent = nullptr);
    ~ThumbnailView() override;

    QString url() const { return m_url; }
    void setUrl(const QString& url);
    QString kindName() const;
    void setKindName(const QString& kind);
    qreal side() const { return m_side; }
    void setSide(qreal side);
    bool crops() const { return m_crops; }
    void setCrops(bool crops);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    int corners() const { return m_corners; }
    void setCorners(int corners);
    qreal veil() const { return m_veil; }
    void setVeil(qreal veil);

    bool hasThumbnail() const { return m_thumbnail != nullptr; }
    bool isIcon() const { return m_thumbnail && m_thumbnail->isIcon; }
    bool isArt() const { return m_thumbnail && m_thumbnail->isArt; }
    bool isTransparent() const { return m_thumbnail && m_thumbnail->isTransparent; }
    // A photograph: shown full size over a blurred copy of itself.
    bool fillsFrame() const { return fillsFrame(m_thumbnail); }

    void paint(QPainter* painter) override;

signals:
    void urlChanged();
    void kindChanged();
    void sideChanged();
    void cropsChanged();
    void radiusChanged();
    void cornersChanged();
    void veilChanged();
    void thumbnailChanged();

protected:
    void componentComplete() override;

private:
    bool fillsFrame(const ThumbnailRef& thumbnail) const;
    void reload();
    QCoro::Task<> load(quint64 generation);
    void show(ThumbnailRef thumbnail, bool fade);
    void paintState(QPainter* painter, const ThumbnailRef& thumbnail, double opacity);
    void paintBackdrop(QPainter* painter, const ThumbnailRef& thumbnail);
    void paintForeground(QPainter* painter, const ThumbnailRef& thumbnail);

    QString m_url;
    FileKind m_kind = FileKind::other;
    qreal m_side = 220;
    bool m_crops = false;
    qreal m_radius = 0;
    int m_corners = 15;
    qreal m_veil = 0;

    ThumbnailRef m_thumbnail;
    ThumbnailRef m_previous; // fading out while the new one fades in; null: the kind's symbol
    double m_fade = 1;
    QVariantAnimation m_fadeAnimation;
    quint64 m_generation = 0;
    LoadAbandoned m_abandoned;
    QImage m_symbol; // the kind's symbol, drawn once per size and colour
    softShadow::ImageShadow m_shadow; // of the floating picture, for one picture at one size
    ThumbnailRef m_shadowOf;
    QSizeF m_shadowSize;
};
