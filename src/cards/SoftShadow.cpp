/*
 * Draws soft shadows, and also adjusts saturation and builds partly rounded paths. A rectangle's
 * shadow comes from a small blurred square, cached under a mutex, cut into nine parts and
 * stretched to size. An image's shadow is made from its alpha by imageShadow and returned with its
 * margin, for drawImageShadow to place. Both leave a clear margin of about twice the radius, in
 * which the blur fades out.
 */
#include "cards/SoftShadow.h"

#include <QCache>
#include <QMutex>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace softShadow {

namespace {

// One box pass along rows (or columns) of premultiplied ARGB pixels, edges extended.
void boxPass(QImage& image, int radius, bool horizontal)
{
    const int width = image.width();
    const int height = image.height();
    const int lines = horizontal ? height : width;
    const int length = horizontal ? width : height;
    // Each result is the mean of the `window` pixels centred on it. The sums slide along the line,
    // so the cost does not grow with the radius.
    const int window = 2 * radius + 1;
    std::vector<quint32> copy(size_t(length), 0);
    for (int line = 0; line < lines; ++line) {
        const auto at = [&](int index) -> quint32& {
            return horizontal ? reinterpret_cast<quint32*>(image.scanLine(line))[index]
                              : reinterpret_cast<quint32*>(image.scanLine(index))[line];
        };
        // Results overwrite the line, so the sums must read this untouched copy.
        for (int index = 0; index < length; ++index)
            copy[size_t(index)] = at(index);
        const auto pixel = [&](int index) { return copy[size_t(std::clamp(index, 0, length - 1))]; };
        int sums[4] = {0, 0, 0, 0};
        for (int index = -radius; index <= radius; ++index) {
            const quint32 value = pixel(index);
            for (int channel = 0; channel < 4; ++channel)
                sums[channel] += (value >> (channel * 8)) & 0xff;
        }
        for (int index = 0; index < length; ++index) {
            quint32 value = 0;
            // Half the window is added to round to nearest: at radius 1 a sum of 500 gives 501 / 3
            // = 167. All channels round alike, so colours stay no larger than alpha, as
            // premultiplied pixels require.
            for (int channel = 0; channel < 4; ++channel)
                value |= quint32((sums[channel] + window / 2) / window) << (channel * 8);
            at(index) = value;
            const quint32 leaving = pixel(index - radius);
            const quint32 entering = pixel(index + radius + 1);
            for (int channel = 0; channel < 4; ++channel)
                sums[channel] += int((entering >> (channel * 8)) & 0xff) - int((leaving >> (channel * 8)) & 0xff);
        }
    }
}

// A small picture of the shadow of a rounded rectangle, stretched by its middle when drawn.
struct NinePatch
{
    QImage image;
    int border = 0; // pixels of each edge that are not stretched
};

NinePatch roundedShadowPatch(double corner, double radius)
{
    static QMutex mutex;
    // Some 40 KB each; a few dozen corner and blur pairs are ever asked for.
    static QCache<QString, NinePatch> made(4 * 1024 * 1024);
    const QString key = QStringLiteral("%1|%2").arg(corner).arg(radius);
    // Held until return, so a found patch is copied before another thread's insert can evict it.
    const QMutexLocker locker(&mutex);
    if (const NinePatch* found = made.object(key))
        return *found;
    const int blur = int(std::ceil(radius));
    // Corner 8 and radius 10 give blur 10, border 29 and side 59: the black square spans 20 to 39,
    // and one middle row and column are left to stretch.
    const int border = int(std::ceil(corner)) + 2 * blur + 1;
    const int side = 2 * border + 1;
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const double inset = 2 * blur;
        painter.drawRoundedRect(QRectF(inset, inset, side - 2 * inset, side - 2 * inset), corner, corner);
    }
    NinePatch patch {blurred(image, radius / 2), border};
    // The cache owns this separate copy and may evict it; its cost is in bytes, like the limit.
    made.insert(key, new NinePatch(patch), patch.image.sizeInBytes());
    return patch;
}

} // namespace

QImage blurred(const QImage& image, double sigma)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes come near a Gaussian whose sigma is about half the window, hence the 0.5:
    // sigma 5 gives radius 5, a window of 11. A sigma below 1 gives 0 and no blur.
    const int radius = std::max(0, int(std::lround(sigma - 0.5)));
    if (radius == 0 || result.isNull())
        return result;
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(result, radius, true);
        boxPass(result, radius, false);
    }
    return result;
}

// Scales each colour's distance from the pixel's luma: factor 0 gives grey, 1 changes nothing.
// Opaque (200, 100, 100) at factor 2 has luma 121.26, so red reaches 279 and is cut to 255, and
// green falls to 79. The cut is at alpha because the colours are premultiplied.
QImage saturated(const QImage& image, double factor)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            const double luma = 0.2126 * qRed(pixel) + 0.7152 * qGreen(pixel) + 0.0722 * qBlue(pixel);
            const auto channel = [&](int value) {
                return std::clamp(int(std::lround(luma + (value - luma) * factor)), 0, alpha);
            };
            line[x] = qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), alpha);
        }
    }
    return result;
}

void drawRoundedShadow(QPainter* painter, const QRectF& rect, double corner, double radius, double offsetY,
    double opacity)
{
    if (opacity <= 0 || rect.isEmpty())
        return;
    const NinePatch patch = roundedShadowPatch(corner, std::max(radius, 0.5));
    // Must equal the inset in roundedShadowPatch, so that the unblurred outline falls on `rect`
    // before the offset.
    const double grow = 2 * std::ceil(std::max(radius, 0.5));
    const QRectF outer = rect.adjusted(-grow, -grow, grow, grow).translated(0, offsetY);
    const int border = patch.border;
    const int side = patch.image.width();
    // Small rectangles squeeze the borders: 10 by 10 with corner 8 and radius 10 has an outer side
    // of 50, so the edge is 25, not 29. The middle parts are then empty and skipped below.
    const double edge = std::min({double(border), outer.width() / 2, outer.height() / 2});
    const double xs[] = {outer.left(), outer.left() + edge, outer.right() - edge, outer.right()};
    const double ys[] = {outer.top(), outer.top() + edge, outer.bottom() - edge, outer.bottom()};
    const int us[] = {0, border, side - border, side};
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRectF target(xs[column], ys[row], xs[column + 1] - xs[column], ys[row + 1] - ys[row]);
            const QRectF source(us[column], us[row], us[column + 1] - us[column], us[row + 1] - us[row]);
            if (target.width() > 0 && target.height() > 0)
                painter->drawImage(target, patch.image, source);
        }
    }
    painter->restore();
}

ImageShadow imageShadow(const QImage& image, const QSizeF& size, double radius, double devicePixelRatio)
{
    if (image.isNull() || size.isEmpty())
        return {};
    // Worked out at half the drawn size: a blurred shadow loses nothing by it.
    const double ratio = 0.5 * devicePixelRatio;
    // Size 200 by 100, radius 12 and pixel ratio 1 give pad 12 and a mask of 124 by 74; the margin
    // is returned as 12 / 0.5 = 24, in the units of `size`.
    const int pad = int(std::ceil(radius * ratio * 2));
    const QSize inner(std::max(1, int(size.width() * ratio)), std::max(1, int(size.height() * ratio)));
    QImage mask(inner + QSize(2 * pad, 2 * pad), QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter drawing(&mask);
        drawing.setRenderHint(QPainter::SmoothPixmapTransform);
        drawing.drawImage(QRectF(pad, pad, inner.width(), inner.height()), image);
        // SourceIn keeps the alpha already drawn and replaces the colour, leaving a black
        // silhouette.
        drawing.setCompositionMode(QPainter::CompositionMode_SourceIn);
        drawing.fillRect(mask.rect(), Qt::black);
    }
    return {blurred(mask, radius * ratio / 2), pad / ratio};
}

void drawImageShadow(QPainter* painter, const ImageShadow& shadow, const QRectF& target, double offsetY,
    double opacity)
{
    if (opacity <= 0 || shadow.image.isNull())
        return;
    painter->save();
    painter->setOpacity(painter->opacity() * opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The margin does not scale with `target`, so shadow and picture line up when `target` has the
    // size given to imageShadow.
    const double pad = shadow.pad;
    painter->drawImage(target.adjusted(-pad, -pad, pad, pad).translated(0, offsetY), shadow.image);
    painter->restore();
}

QPainterPath roundedPath(const QRectF& rect, double radius, int corners)
{
    // Limited so that neighbouring arcs meet without overlapping: radius 30 on 100 by 40 becomes
    // 20.
    const double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    const auto corner = [&](int bit) { return (corners & bit) ? r : 0.0; };
    // `corners` is a sum of these bits: 3 rounds the top two, 15 all four.
    const double topLeft = corner(1), topRight = corner(2), bottomLeft = corner(4), bottomRight = corner(8);
    // The path runs clockwise, while Qt's angles grow counterclockwise from three o'clock, hence
    // the sweeps of -90. At a square corner the lines already meet, so the arc is left out.
    path.moveTo(rect.left() + topLeft, rect.top());
    path.lineTo(rect.right() - topRight, rect.top());
    if (topRight > 0)
        path.arcTo(QRectF(rect.right() - 2 * topRight, rect.top(), 2 * topRight, 2 * topRight), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - bottomRight);
    if (bottomRight > 0)
        path.arcTo(
            QRectF(rect.right() - 2 * bottomRight, rect.bottom() - 2 * bottomRight, 2 * bottomRight, 2 * bottomRight),
            0, -90);
    path.lineTo(rect.left() + bottomLeft, rect.bottom());
    if (bottomLeft > 0)
        path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bottomLeft, 2 * bottomLeft, 2 * bottomLeft), 270, -90);
    path.lineTo(rect.left(), rect.top() + topLeft);
    if (topLeft > 0)
        path.arcTo(QRectF(rect.left(), rect.top(), 2 * topLeft, 2 * topLeft), 180, -90);
    path.closeSubpath();
    return path;
}

} // namespace softShadow
