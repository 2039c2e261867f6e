#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

namespace previews {

// A card picture being drawn, in points, with the origin at its lower-left corner and y growing
// upwards; the image underneath has `scale` pixels per point and carries that as its device pixel
// ratio. Needs only QtGui.
class DrawnPicture
{
public:
    DrawnPicture(QSizeF points, double scale, const QColor& ground);
    DrawnPicture(const DrawnPicture&) = delete;
    DrawnPicture& operator=(const DrawnPicture&) = delete;

    // False when the image could not be made (a size below one pixel, or too large).
    bool isValid() const { return m_painter.isActive(); }
    QPainter& painter() { return m_painter; }
    double width() const { return m_points.width(); }
    double height() const { return m_points.height(); }

    // The rectangle whose lower-left corner is at (x, y), in the painter's own coordinates.
    QRectF rect(double x, double y, double width, double height) const;
    // The system's interface font at `size` points.
    QFont labelFont(double size) const;
    // One line of text with its baseline starting at (x, y); cut at its end with an ellipsis
    // when it is wider than `maxWidth`.
    void drawText(const QString& text, const QFont& font, const QColor& colour, double x, double y,
        std::optional<double> maxWidth = std::nullopt);

    // The finished picture; nothing when it was never valid.
    std::optional<QImage> finish();

private:
    QSizeF m_points;
    QImage m_image;
    QPainter m_painter;
};

// A colour component in 0…1 as a byte: clamped, not-a-number as 0, the fraction cut off.
inline int componentByte(double value)
{
    if (!(value > 0))
        return 0;
    return value >= 1 ? 255 : int(value * 255);
}

} // namespace previews
