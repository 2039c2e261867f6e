/*
 * Draws named symbols as flat pictures in one colour. A map read once from the resources turns a
 * name into an icon's SVG, which `render` draws and then recolours, keeping only its shape.
 * Painting goes through `tinted`, which keeps finished images by name, pixel size and colour,
 * while `render` itself touches no cache. The property setters store the value, announce it and
 * ask for a repaint; the image is looked up when the item paints.
 */
#include "cards/SymbolImage.h"

#include <QCache>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QQuickWindow>
#include <QSvgRenderer>

namespace {

const QHash<QString, QString>& symbolIcons()
{
    // Read on first use and kept for the whole process. When the resource can't be opened the map
    // stays empty, and each name falls back to the generic icon.
    static const QHash<QString, QString> icons = [] {
        QHash<QString, QString> map;
        QFile file(QStringLiteral(":/symbols/symbols.map"));
        if (!file.open(QIODevice::ReadOnly))
            return map;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            // Only lines of exactly two words count, so blank lines drop out. A name listed twice
            // keeps its last icon.
            if (fields.size() == 2 && !line.startsWith('#'))
                map.insert(QString::fromLatin1(fields[0]), QString::fromLatin1(fields[1]));
        }
        return map;
    }();
    return icons;
}

// The drawn symbol in one colour, kept for reuse: the same symbols are drawn on every card.
QImage tinted(const QString& name, const QSize& pixels, const QColor& color)
{
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    // The default colour at 32 pixels gives `trash|32x32|4281218102`; the number includes the
    // alpha.
    const QString key
        = QStringLiteral("%1|%2x%3|%4").arg(name).arg(pixels.width()).arg(pixels.height()).arg(color.rgba());
    if (const QImage* found = cache.object(key))
        return *found;
    const QImage image = SymbolImage::render(name, pixels, color);
    // The cost is in bytes, against a limit of 4 MiB. QCache deletes an object larger than its
    // limit at once, so the local image is returned rather than the cached pointer.
    cache.insert(key, new QImage(image), image.sizeInBytes());
    return image;
}

} // namespace

SymbolImage::SymbolImage(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setImplicitSize(m_size, m_size);
}

QString SymbolImage::iconFile(const QString& name)
{
    const QString icon = symbolIcons().value(name, QStringLiteral("text-x-generic"));
    return QStringLiteral(":/symbols/%1.svg").arg(icon);
}

bool SymbolImage::isKnown(const QString& name)
{
    return symbolIcons().contains(name);
}

QImage SymbolImage::render(const QString& name, const QSize& pixels, const QColor& color, double inset)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and the recolouring below relies on zero alpha outside
    // the symbol.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(iconFile(name));
    {
        QPainter painter(&image);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)).adjusted(inset, inset, -inset, -inset));
        // SourceIn keeps the alpha already drawn and replaces its colour, so the SVG's own colours
        // don't matter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), color);
    }
    return image;
}

void SymbolImage::setName(const QString& name)
{
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
    update();
}

void SymbolImage::setSize(qreal size)
{
    if (qFuzzyCompare(m_size, size))
        return;
    m_size = size;
    // Painting measures the item's real width and height; `size` reaches it only through the
    // implicit size, so an explicit width or height wins.
    setImplicitSize(size, size);
    emit sizeChanged();
    update();
}

void SymbolImage::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    emit colorChanged();
    update();
}

void SymbolImage::paint(QPainter* painter)
{
    if (m_name.isEmpty())
        return;
    // Square and centred in the item, drawn at the screen's pixel density.
    const qreal side = std::min(width(), height());
    if (side <= 0)
        return;
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // An item of 16 by 24 at ratio 2 gets a 32 pixel image, drawn 16 points wide and 4 points
    // down.
    const QSize pixels(qRound(side * ratio), qRound(side * ratio));
    const QImage image = tinted(m_name, pixels, m_color);
    painter->drawImage(QRectF((width() - side) / 2, (height() - side) / 2, side, side), image);
}
