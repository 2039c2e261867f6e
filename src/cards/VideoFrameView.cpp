/*
 * Draws the one frame of a video that belongs to the current scrub position. The first position of
 * 0 or more after a path is set sends a single request to the shared store. The reply goes through
 * setFrames, possibly twice: one early frame, then the whole set, after which moving the position
 * only picks another frame.
 */
#include "cards/VideoFrameView.h"

#include "cards/LiveFaces.h"
#include "cards/VideoFrameStore.h"

#include <QPainter>
#include <QPainterPath>

VideoFrameView::VideoFrameView(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void VideoFrameView::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    m_asked = false;
    setFrames({});
    emit pathChanged();
    setPosition(m_position); // asks again when scrubbing already
}

void VideoFrameView::setPosition(qreal position)
{
    // Read before the position changes and before a cached reply can replace the frames, to be
    // compared at the end.
    const int before = shownFrame();
    // qFuzzyCompare is relative and unreliable near 0; adding 2 moves positions from -1…1 to 1…3.
    const bool changed = !qFuzzyCompare(m_position + 2, position + 2);
    m_position = position;
    if (m_position >= 0 && !m_asked && !m_path.isEmpty()) {
        m_asked = true;
        const QString asked = m_path;
        VideoFrameStore::shared().request(
            m_path, this,
            [this, asked](const QList<QImage>& frames) {
                // A reply for an earlier path is dropped, so it cannot overwrite the current
                // video's frames.
                if (asked == m_path)
                    setFrames(frames);
            },
            m_position);
    }
    if (changed)
        emit positionChanged();
    if (shownFrame() != before)
        update();
}

void VideoFrameView::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

int VideoFrameView::shownFrame() const
{
    return LiveFaces::frameIndex(m_frames.size(), m_position);
}

void VideoFrameView::setFrames(const QList<QImage>& frames)
{
    const bool had = hasFrames();
    m_frames = frames;
    // Silent only when an empty list replaces an empty one.
    if (had != hasFrames() || !frames.isEmpty())
        emit framesChanged();
    update();
}

void VideoFrameView::paint(QPainter* painter)
{
    const int index = shownFrame();
    if (index < 0 || width() <= 0 || height() <= 0)
        return;
    const QImage& frame = m_frames[index];
    if (frame.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    // Filling the item with the frame's shape kept: the part that sticks out is cut off.
    const double scale = std::max(width() / frame.width(), height() / frame.height());
    // The visible part in frame pixels: a 720×405 frame in a 200×100 item has scale 0.278, so
    // 720×360 is shown, starting 22.5 down.
    const QSizeF shown(width() / scale, height() / scale);
    const QRectF source(
        QPointF((frame.width() - shown.width()) / 2, (frame.height() - shown.height()) / 2), shown);
    QPainterPath clip;
    clip.addRoundedRect(bounds, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setClipPath(clip);
    painter->drawImage(bounds, frame, source);
}
