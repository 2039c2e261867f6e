#include "shell/tray/TrayArt.h"

#include <QFont>
#include <QFontMetricsF>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace trayArt {

namespace {

QPolygonF points(std::initializer_list<QPointF> list, qreal lowered = 0)
{
    QPolygonF polygon;
    for (const QPointF& point : list)
        polygon.append(point + QPointF(0, lowered));
    return polygon;
}

QFont countFont(int pixelSize)
{
    QFont font;
    font.setBold(true);
    font.setPixelSize(pixelSize);
    return font;
}

const QList<Offsets>& makeDropFrames()
{
    // The right folder follows the left one a frame behind; both overshoot and settle.
    static const QList<Offsets> frames = [] {
        const qreal fall[] = {-12, -9, -6, -3, -0.5, 0.7, 0.2, 0};
        QList<Offsets> list;
        for (qsizetype k = 0; k < qsizetype(std::size(fall)); ++k)
            list.append({fall[k], k == 0 ? -12 : fall[k - 1]});
        return list;
    }();
    return frames;
}

// Draws at any size on demand, so no panel gets a scaled bitmap.
class ArtEngine : public QIconEngine
{
public:
    ArtEngine(Offsets offsets, QColor stroke, int count)
        : m_offsets(offsets)
        , m_stroke(stroke)
        , m_count(count)
    { }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override
    {
        const int side = std::min(rect.width(), rect.height());
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QImage image = draw(int(side * ratio), m_offsets, m_stroke, m_count);
        image.setDevicePixelRatio(ratio);
        painter->drawImage(QRectF(rect.x() + (rect.width() - side) / 2.0,
                               rect.y() + (rect.height() - side) / 2.0, side, side),
            image);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        QPixmap result(size);
        result.fill(Qt::transparent);
        const int side = std::min(size.width(), size.height());
        QPainter painter(&result);
        painter.drawImage(QPoint((size.width() - side) / 2, (size.height() - side) / 2),
            draw(side, m_offsets, m_stroke, m_count));
        return result;
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        // What a panel may ask of a tray icon, for desktops that take bitmaps rather than ask.
        QList<QSize> sizes;
        for (const int side : {16, 22, 24, 32, 48, 64})
            sizes.append(QSize(side, side));
        return sizes;
    }
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QIconEngine* clone() const override { return new ArtEngine(m_offsets, m_stroke, m_count); }
    QString key() const override { return QStringLiteral("varnholt-tray"); }

private:
    Offsets m_offsets;
    QColor m_stroke;
    int m_count;
};

} // namespace

const QList<Offsets>& dropFrames()
{
    return makeDropFrames();
}

const QList<Offsets>& jiggleFrames()
{
    static const QList<Offsets> frames
        = {{-1.2, -0.84}, {-2, -1.4}, {-1.4, -0.98}, {-0.4, -0.28}, {0.4, 0.28}, {0, 0}};
    return frames;
}

Offsets emptyPicture()
{
    return dropFrames().first();
}

Offsets fullPicture()
{
    return dropFrames().last();
}

QList<QPolygonF> polylines(Offsets offsets)
{
    static const QPolygonF leftFace = points({{2.5, 8.6}, {10, 10.1}, {10, 16.1}, {2.5, 14.6}, {2.5, 8.6}});
    static const QPolygonF rightFace = points({{10, 10.1}, {15.5, 7.6}, {15.5, 13.6}, {10, 16.1}});
    static const QPolygonF handle = points({{5.2, 12.3}, {7.4, 12.75}});
    static const QPolygonF backRim = points({{2.5, 8.6}, {8, 6.1}, {15.5, 7.6}});
    QList<QPolygonF> lines {leftFace, rightFace, handle,
        points(
            {{3.6, 8.8}, {3.6, 5.6}, {4.2, 4.7}, {5.9, 4.7}, {6.5, 5.6}, {9.2, 6.14}, {9.2, 9.9}}, offsets.a),
        points({{6.9, 5.68}, {6.9, 2.4}, {7.5, 1.5}, {9.2, 1.5}, {9.8, 2.4}, {13.6, 3.2}, {13.6, 8.45}},
            offsets.b)};
    // The rim closes the empty box only while the left folder is well above it.
    if (offsets.a < -6)
        lines.append(backRim);
    return lines;
}

QString countText(int count)
{
    if (count < 1)
        return QStringLiteral("Nothing new to sort");
    return QString::number(count) + QStringLiteral(" new files to sort");
}

QString badgeText(int count)
{
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

Placement place(int side, int count)
{
    Placement at;
    at.scale = side / unitsPerSide;
    at.picture = QRectF(0, 0, side, side);
    if (count < 1)
        return at;
    // The picture's strokes span these units across; the margins beside them are left out.
    constexpr qreal left = 2.5 - lineWidth / 2;
    constexpr qreal right = 15.5 + lineWidth / 2;
    // The picture and the count stand in a row, this far apart.
    constexpr qreal gap = 3;
    // Digits half the slot high read at panel sizes; two or more are pressed narrower rather than
    // squeeze the picture, which keeps most of the slot.
    at.fontSize = std::max(7, int(std::lround(side * 0.5)));
    const qreal natural = QFontMetricsF(countFont(at.fontSize)).horizontalAdvance(badgeText(count));
    const qreal digits = std::min(natural, side * 0.42);
    at.scale = std::min(unitsPerSide, (side - digits) / (right - left + gap) * unitsPerSide) / unitsPerSide;
    const qreal pictureWidth = (right - left) * at.scale;
    const qreal start = (side - pictureWidth - gap * at.scale - digits) / 2;
    at.origin = QPointF(start - left * at.scale, (side - unitsPerSide * at.scale) / 2);
    at.picture = QRectF(start, at.origin.y(), pictureWidth, unitsPerSide * at.scale);
    at.count = QRectF(side - start - digits, 0, digits, side);
    return at;
}

QImage draw(int side, Offsets offsets, const QColor& stroke, int count)
{
    QImage image(std::max(side, 1), std::max(side, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const Placement at = place(image.width(), count);
    // What falls outside the picture's square (a folder high above the box) is not drawn.
    painter.setClipRect(at.picture.intersected(QRectF(image.rect())));
    painter.translate(at.origin);
    painter.scale(at.scale, at.scale);
    painter.setPen(QPen(stroke, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    for (const QPolygonF& line : polylines(offsets)) {
        if (!line.isEmpty())
            painter.drawPolyline(line);
    }
    if (count > 0) {
        painter.resetTransform();
        painter.setClipRect(at.count);
        const QString text = badgeText(count);
        const QFont font = countFont(at.fontSize);
        const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
        painter.translate(at.count.topLeft());
        painter.scale(at.count.width() / natural, 1);
        painter.setFont(font);
        painter.setPen(stroke);
        painter.drawText(QRectF(0, 0, natural, at.count.height()), Qt::AlignCenter, text);
    }
    painter.end();
    return image;
}

QIcon icon(Offsets offsets, const QColor& stroke, int count)
{
    return QIcon(new ArtEngine(offsets, stroke, count));
}

} // namespace trayArt
