/*
 * Paints a card picture into a premultiplied ARGB image through one painter that stays open from
 * construction until finish(). Positions come in points measured from the lower left, and the
 * drawing calls flip y into the painter's top-down coordinates. The open painter doubles as the
 * validity flag, so a failed image leaves finish() with nothing to return.
 */
#include "previews/DrawnPicture.h"

#include <QColorSpace>
#include <QFontMetricsF>
#include <QGuiApplication>

#include <cmath>

namespace previews {

namespace {

QImage blankImage(QSizeF points, double scale)
{
    const double width = std::floor(points.width() * scale);
    const double height = std::floor(points.height() * scale);
    // Far larger than any card; also keeps the products below from overflowing.
    constexpr double maxPixels = 16384;
    // Negated so that a not-a-number size fails as well.
    if (!(width >= 1 && height >= 1 && width <= maxPixels && height <= maxPixels))
        return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.setDevicePixelRatio(scale);
    return image;
}

} // namespace

DrawnPicture::DrawnPicture(QSizeF points, double scale, const QColor& ground)
    : m_points(points)
    , m_image(blankImage(points, scale))
{
    if (m_image.isNull())
        return;
    m_image.fill(ground);
    m_painter.begin(&m_image);
    m_painter.setRenderHints(
        QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

QRectF DrawnPicture::rect(double x, double y, double width, double height) const
{
    // In a picture 200 points high, y = 20 with height 60 gives a top edge at 200 - 20 - 60 = 120.
    return QRectF(x, m_points.height() - y - height, width, height);
}

QFont DrawnPicture::labelFont(double size) const
{
    // At 96 dots per inch a size of 12 is set as 9 pt, which spans 12 units again.
    QFont font = QGuiApplication::font();
    // Point sizes count at the device's resolution; the picture's points are its own units.
    if (size > 0)
        font.setPointSizeF(size * 72.0 / m_image.logicalDpiY());
    return font;
}

void DrawnPicture::drawText(const QString& text, const QFont& font, const QColor& colour, double x,
    double y, std::optional<double> maxWidth)
{
    QString line = text;
    if (maxWidth) {
        if (*maxWidth <= 0)
            return;
        line = QFontMetricsF(font, &m_image).elidedText(text, Qt::ElideRight, *maxWidth);
    }
    m_painter.setFont(font);
    m_painter.setPen(colour);
    m_painter.drawText(QPointF(x, m_points.height() - y), line);
}

std::optional<QImage> DrawnPicture::finish()
{
    if (!isValid())
        return std::nullopt;
    // The painter must release the image before it is moved out; a second call then finds no
    // active painter and returns nothing.
    m_painter.end();
    m_image.setColorSpace(QColorSpace::SRgb);
    return std::move(m_image);
}

} // namespace previews
