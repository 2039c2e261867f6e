/*
 * Answers where an anchor is by mapping its item at the time of asking, and falls back on the last
 * usable rectangle. Reports, direct rectangles and lookups share one table of entries.
 */
#include "cards/FrameStore.h"

#include <cmath>

FrameStore::FrameStore(QObject* parent)
    : QObject(parent)
{ }

bool FrameStore::usable(const QRectF& rect)
{
    return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && rect.width() > 0 && rect.height() > 0;
}

void FrameStore::setSpace(QQuickItem* space)
{
    if (m_space == space)
        return;
    m_space = space;
    emit spaceChanged();
}

void FrameStore::report(const QString& anchor, QQuickItem* item)
{
    // Only the item is replaced: the earlier rectangle stays as the answer until the new item can
    // be mapped.
    Entry& entry = m_entries[anchor];
    entry.item = item;
    // Noted now too, so an item that goes before anyone asks leaves its place behind.
    frame(anchor);
}

void FrameStore::setFrame(const QString& anchor, const QRectF& rect)
{
    // Dropping the item keeps later lookups from overwriting the given rectangle.
    m_entries[anchor] = Entry {nullptr, rect};
}

std::optional<QRectF> FrameStore::frame(const QString& anchor)
{
    const auto found = m_entries.find(anchor);
    if (found == m_entries.end())
        return std::nullopt;
    Entry& entry = *found;
    // Without a window or a space there is nothing to map between.
    if (entry.item && entry.item->window() && m_space) {
        const QRectF mapped
            = entry.item->mapRectToItem(m_space, QRectF(0, 0, entry.item->width(), entry.item->height()));
        if (usable(mapped))
            entry.last = mapped;
    }
    if (!usable(entry.last))
        return std::nullopt;
    return entry.last;
}

QVariant FrameStore::frameOf(const QString& anchor)
{
    const std::optional<QRectF> rect = frame(anchor);
    return rect ? QVariant(*rect) : QVariant();
}
