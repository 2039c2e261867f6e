/*
 * Shows one file's picture in a frame, with a backdrop behind it, an optional veil and rounded
 * corners. A change of file, kind or side goes through `reload`, which shows what the loader has
 * cached and then starts a coroutine for the proper picture; the other setters only repaint.
 * `show` swaps pictures and keeps the old one while the new fades in. Two things keep overlapping
 * loads apart: a generation number that rejects late results, and a shared flag that tells the
 * loader nobody is waiting. Painting runs from back to front and cuts the corners last.
 */
#include "cards/ThumbnailView.h"

#include "cards/DesignPalette.h"
#include "cards/SoftShadow.h"
#include "cards/SymbolImage.h"

#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QRadialGradient>

#include <cmath>

namespace {

// The part of an image that fills `target` when scaled to cover it, centred.
QRectF coveringSource(const QSizeF& image, const QSizeF& target)
{
    if (image.isEmpty() || target.isEmpty())
        return QRectF(QPointF(0, 0), image);
    // The larger ratio wins so that no gap is left. An image of 400 by 200 covering 100 by 100 has
    // scale 0.5, and its middle 200 by 200 is used, starting at x 100.
    const double scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF((image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2, shown.width(),
        shown.height());
}

QRectF fittedRect(const QSizeF& image, const QRectF& bounds)
{
    if (image.isEmpty())
        return bounds;
    // The whole image stays visible, and small ones are enlarged: 400 by 200 in a frame of 100 by
    // 100 becomes 100 by 50, placed 25 down.
    const QSizeF size = image.scaled(bounds.size(), Qt::KeepAspectRatio);
    return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2, size.width(),
        size.height());
}

} // namespace

ThumbnailView::ThumbnailView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    m_fadeAnimation.setDuration(200);
    m_fadeAnimation.setEasingCurve(QEasingCurve::OutCubic);
    m_fadeAnimation.setStartValue(0.0);
    m_fadeAnimation.setEndValue(1.0);
    connect(&m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_fade = value.toDouble();
        update();
    });
    // Runs when the fade reaches its end, not when `show` stops it early. Dropping the previous
    // picture here lets its memory go.
    connect(&m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
        m_fade = 1;
        m_previous.reset();
        update();
    });
}

ThumbnailView::~ThumbnailView()
{
    // The loader holds the flag jointly with the view, so it can still read it after the view is
    // gone.
    if (m_abandoned)
        m_abandoned->store(true);
}

void ThumbnailView::setUrl(const QString& url)
{
    if (m_url == url)
        return;
    m_url = url;
    emit urlChanged();
    reload();
}

QString ThumbnailView::kindName() const
{
    return fileKind::rawValue(m_kind);
}

void ThumbnailView::setKindName(const QString& kind)
{
    // An unrecognised kind counts as `other`, so setting one on a view that is already `other`
    // changes nothing.
    const FileKind parsed = fileKind::fromString(kind).value_or(FileKind::other);
    if (m_kind == parsed)
        return;
    m_kind = parsed;
    // `paintForeground` checks the placeholder symbol by its width alone, so a new kind at the
    // same size would otherwise keep the old symbol.
    m_symbol = QImage();
    emit kindChanged();
    reload();
}

void ThumbnailView::setSide(qreal side)
{
    // Zero, negative and non-finite sides are ignored and the former side stays.
    if (qFuzzyCompare(m_side, side) || !std::isfinite(side) || side <= 0)
        return;
    m_side = side;
    m_symbol = QImage();
    emit sideChanged();
    reload();
}

void ThumbnailView::setCrops(bool crops)
{
    if (m_crops == crops)
        return;
    m_crops = crops;
    emit cropsChanged();
    update();
}

void ThumbnailView::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void ThumbnailView::setCorners(int corners)
{
    if (m_corners == corners)
        return;
    m_corners = corners;
    emit cornersChanged();
    update();
}

void ThumbnailView::setVeil(qreal veil)
{
    if (qFuzzyCompare(m_veil, veil))
        return;
    m_veil = veil;
    emit veilChanged();
    update();
}

bool ThumbnailView::fillsFrame(const ThumbnailRef& thumbnail) const
{
    return thumbnail && !thumbnail->isIcon && !thumbnail->isTransparent
        && ThumbnailLoader::isPhotographKind(m_kind);
}

void ThumbnailView::componentComplete()
{
    // The base class must run first: it marks the item complete, and `reload` does nothing before
    // that. The properties set during creation thus lead to a single load.
    QQuickPaintedItem::componentComplete();
    reload();
}

void ThumbnailView::reload()
{
    if (!isComponentComplete())
        return;
    if (m_abandoned)
        m_abandoned->store(true);
    // A fresh flag for each load, since the earlier load still holds the old one, now set.
    m_abandoned = std::make_shared<std::atomic_bool>(false);
    // Counted up even when the url is empty, so that a load still running can't bring back the
    // picture of the file just left.
    const quint64 generation = ++m_generation;
    // A picture seen before, at this side or another, shows at once.
    show(m_url.isEmpty() ? nullptr : ThumbnailLoader::shared().cachedThumbnail(m_url, m_side), false);
    if (!m_url.isEmpty())
        load(generation);
}

QCoro::Task<> ThumbnailView::load(quint64 generation)
{
    // The view may be destroyed while the coroutine waits. After the wait `self` has to be tested
    // before any member is read, the generation included.
    const QPointer self(this);
    const ThumbnailRef loaded
        = co_await ThumbnailLoader::shared().thumbnail(m_url, m_kind, m_side, m_abandoned);
    // A load for an earlier file, side or kind never replaces the picture of the current one.
    if (!self || generation != m_generation || !loaded)
        co_return;
    show(loaded, true);
}

void ThumbnailView::show(ThumbnailRef thumbnail, bool fade)
{
    // The loader hands out the same shared picture for a cached key, so a load that only confirms
    // what is shown causes no fade.
    if (thumbnail == m_thumbnail)
        return;
    m_fadeAnimation.stop();
    if (fade) {
        // In the middle of a fade this is the picture still coming in; it becomes the lower layer
        // at full opacity. A null one stands for the placeholder, which is then faded over in the
        // same way.
        m_previous = m_thumbnail;
        m_fade = 0;
        m_fadeAnimation.start();
    } else {
        m_previous.reset();
        m_fade = 1;
    }
    m_thumbnail = std::move(thumbnail);
    emit thumbnailChanged();
    update();
}

void ThumbnailView::paint(QPainter* painter)
{
    const QRectF bounds(0, 0, width(), height());
    if (bounds.isEmpty())
        return;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // The old picture stays fully opaque beneath the new one. With both at half opacity only three
    // quarters would be covered, and the scene behind would shine through mid-fade.
    if (m_fade < 1)
        paintState(painter, m_previous, 1);
    paintState(painter, m_thumbnail, m_fade);
    if (m_veil > 0)
        painter->fillRect(bounds, QColor::fromRgbF(0, 0, 0, float(std::min(m_veil, 1.0))));
    if (m_radius > 0 && m_corners != 0) {
        QPainterPath outside;
        outside.addRect(bounds);
        outside = outside.subtracted(softShadow::roundedPath(bounds, m_radius, m_corners));
        // DestinationOut erases what lies under the filled path, here the area outside the rounded
        // shape. It comes last so that picture, backdrop and veil are all cut alike.
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(outside, Qt::black);
    }
}

void ThumbnailView::paintState(QPainter* painter, const ThumbnailRef& thumbnail, double opacity)
{
    if (opacity <= 0)
        return;
    painter->save();
    painter->setOpacity(opacity);
    paintBackdrop(painter, thumbnail);
    paintForeground(painter, thumbnail);
    painter->restore();
}

void ThumbnailView::paintBackdrop(QPainter* painter, const ThumbnailRef& thumbnail)
{
    const QRectF bounds(0, 0, width(), height());
    if (thumbnail && thumbnail->isTransparent) {
        // A sixtieth of the side, but at least 4 points: side 560 gives squares of about 9.3, side
        // 160 gives 4.
        const double square = std::max(m_side / 60, 4.0);
        painter->fillRect(bounds, QColor::fromRgbF(0.5f, 0.5f, 0.5f));
        const QColor light = QColor::fromRgbF(0.6f, 0.6f, 0.6f);
        const int rows = int(bounds.height() / square);
        const int columns = int(bounds.width() / square);
        // The bounds are inclusive so that the partial squares at the right and bottom edges are
        // drawn too. Starting each odd row at column 1 makes the chequered pattern.
        for (int row = 0; row <= rows; ++row) {
            for (int column = row % 2; column <= columns; column += 2)
                painter->fillRect(QRectF(column * square, row * square, square, square), light);
        }
        return;
    }
    // Drawn art has no backdrop whatever its kind, so it goes on to the tint below.
    if (fillsFrame(thumbnail) && !thumbnail->backdrop.isNull()) {
        const QImage& backdrop = thumbnail->backdrop;
        painter->drawImage(bounds, backdrop, coveringSource(backdrop.size(), bounds.size()));
        painter->fillRect(bounds, QColor::fromRgbF(0, 0, 0, 0.2f));
        return;
    }
    QColor tint = design::kindTint(m_kind);
    tint.setAlphaF(0.14f);
    painter->fillRect(bounds, tint);
    QRadialGradient glow(QPointF(bounds.width() / 2, 0), m_side * 0.7);
    tint.setAlphaF(0.3f);
    glow.setColorAt(0, tint);
    // The outer stop is the same tint at zero alpha, so the glow fades out without shifting
    // towards another colour.
    tint.setAlphaF(0);
    glow.setColorAt(1, tint);
    painter->fillRect(bounds, glow);
}

void ThumbnailView::paintForeground(QPainter* painter, const ThumbnailRef& thumbnail)
{
    const QRectF bounds(0, 0, width(), height());
    if (!thumbnail) {
        const double size = m_side * 0.16;
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // At side 160 the placeholder is 25.6 points wide, which at ratio 2 makes 51 pixels.
        const int pixels = std::max(1, int(std::lround(size * ratio)));
        if (m_symbol.width() != pixels)
            m_symbol = SymbolImage::render(fileKind::symbol(m_kind), QSize(pixels, pixels), design::kindTint(m_kind));
        painter->drawImage(QRectF(bounds.center().x() - size / 2, bounds.center().y() - size / 2, size, size),
            m_symbol);
        return;
    }
    const QImage& image = thumbnail->image;
    if (thumbnail->isArt) {
        // Drawn pictures carry text and scales out to their edges: shown whole, on their own
        // ground, rather than cut to the frame's shape.
        painter->fillRect(bounds, image.pixelColor(0, 0));
        painter->drawImage(fittedRect(image.size(), bounds), image);
        return;
    }
    // Cropping applies to document pages as well as photographs. Icons and transparent pictures go
    // on to be shown whole.
    if (m_crops && !thumbnail->isIcon && !thumbnail->isTransparent) {
        painter->drawImage(bounds, image, coveringSource(image.size(), bounds.size()));
        return;
    }
    const bool photograph = fillsFrame(thumbnail);
    // Icons and document pages float smaller in the middle; their shadow shrinks with them.
    const double scale = photograph || thumbnail->isTransparent ? 1.0 : 0.72;
    const QRectF fitted = fittedRect(image.size(), bounds);
    const QRectF shown(fitted.center().x() - fitted.width() * scale / 2,
        fitted.center().y() - fitted.height() * scale / 2, fitted.width() * scale, fitted.height() * scale);
    if (!thumbnail->isTransparent) {
        // Blur and offset follow the scale: an icon's 8 and 5 become 5.76 and 3.6 points.
        const double radius = (photograph ? 12 : 8) * scale;
        const double offset = (photograph ? 4 : 5) * scale;
        const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
        // The blurred shadow is kept between paints and made again only for another picture or
        // another shown size.
        if (m_shadowOf != thumbnail || m_shadowSize != shown.size()) {
            m_shadow = softShadow::imageShadow(image, shown.size(), radius, ratio);
            m_shadowOf = thumbnail;
            m_shadowSize = shown.size();
        }
        softShadow::drawImageShadow(painter, m_shadow, shown, offset, photograph ? 0.2 : 0.3);
    }
    painter->drawImage(shown, image);
}
