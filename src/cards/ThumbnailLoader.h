#pragma once

#include "model/FileKind.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>

// One picture of a file, shared by every view that shows it. Made once, never changed.
struct Thumbnail
{
    QImage image;
    QImage backdrop; // a small, blurred, more vivid copy laid behind photographs; null otherwise
    bool isIcon = false; // the icon of the file's type
    bool isArt = false; // drawn by the program itself
    bool isTransparent = false; // a picture of the file that shows transparency
};

using ThumbnailRef = std::shared_ptr<const Thumbnail>;

// Set by a view that no longer wants the picture it asked for, so queued work is skipped.
using LoadAbandoned = std::shared_ptr<std::atomic_bool>;

// The one loader of file pictures, with a cache of the last 400 keyed by path and side. Pictures
// come from the file itself (QImageReader, scaled, turned upright), the desktop's thumbnail cache
// when it holds a fresh one, the icon theme's icon of the file's type, and last the program's own
// kind symbols, so there is always a picture. Decoding runs on a pool of its own; the cache is
// used on the main thread only.
class ThumbnailLoader
{
public:
    static ThumbnailLoader& shared();

    // "<path>|<side>", the side truncated to whole points.
    static QString cacheKey(const QString& path, double side);
    // Searched in this order when the asked side is not cached.
    static const QList<int>& fallbackSides();
    // Kinds shown by their type's icon rather than a picture of the file.
    static bool isIconKind(FileKind kind);
    // Kinds whose pictures are photographs: shown over a blurred, more vivid copy of themselves.
    static bool isPhotographKind(FileKind kind);
    // True when a 32 by 32 reduction of the image has any alpha below 250.
    static bool probeTransparency(const QImage& image);
    // The file's own picture, turned upright and no more than `pixels` on its longer side; none
    // when Qt cannot decode it or it has too many pixels to decode at all. Blocks; any thread.
    static std::optional<QImage> readPicture(const QString& path, int pixels);

    // At once: the picture cached for the side, else for the first cached side of fallbackSides().
    ThumbnailRef cachedThumbnail(const QString& path, double side) const;
    // The picture, loaded when not cached; never null unless the caller abandoned the request.
    QCoro::Task<ThumbnailRef> thumbnail(QString path, FileKind kind, double side, LoadAbandoned abandoned = {});

    // Device pixels per point of the pictures made.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    void clear() { m_cache.clear(); }

private:
    ThumbnailLoader();

    QCache<QString, ThumbnailRef> m_cache;
    QThreadPool m_pool;
    double m_scale = 1;
};
