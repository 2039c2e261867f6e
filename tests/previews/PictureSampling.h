#pragma once

#include <QColor>
#include <QImage>

#include <cmath>

// The colour of a drawn picture at (x, y) in its own points, y counted up from its lower edge.
inline QColor pictureColour(const QImage& image, double x, double y)
{
    const double scale = image.devicePixelRatio();
    const double height = image.height() / scale;
    return image.pixelColor(int(std::floor(x * scale)), int(std::floor((height - y) * scale)));
}

// Whether two colours differ by at most `tolerance` in each 8-bit component.
inline bool nearColour(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}
