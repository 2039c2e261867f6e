#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

// Blurred pictures for shadows and the soft backdrop behind photographs, made with QImage alone
// so they can be drawn on any thread.
namespace softShadow {

// The image blurred as by a gaussian of about `sigma` pixels (three box passes); edges are
// extended, so an opaque picture stays opaque.
QImage blurred(const QImage& image, double sigma);

// The image's colours made more vivid by `factor` (1 leaves them as they are).
QImage saturated(const QImage& image, double factor);

// Draws the soft shadow of a rounded rectangle: black at `opacity`, blurred by `radius` points,
// moved down by `offsetY`. Shadows of the same shape are made once and reused.
void drawRoundedShadow(QPainter* painter, const QRectF& rect, double corner, double radius, double offsetY,
    double opacity);

// The shadow of whatever `image` covers (its alpha) when drawn `size` points large, worked out once
// and drawn as often as needed; `pad` points of blur lie around the image's rectangle.
struct ImageShadow
{
    QImage image;
    double pad = 0;
};
ImageShadow imageShadow(const QImage& image, const QSizeF& size, double radius, double devicePixelRatio);
void drawImageShadow(QPainter* painter, const ImageShadow& shadow, const QRectF& target, double offsetY,
    double opacity);

// A rounded rectangle whose corners may each be rounded or square (bits: 1 top left, 2 top right,
// 4 bottom left, 8 bottom right).
QPainterPath roundedPath(const QRectF& rect, double radius, int corners = 15);

} // namespace softShadow
