#pragma once

#include "model/FileKind.h"

#include <QCache>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <tuple>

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

// Set by a view that no longer shows the picture it asked for: its load goes on behind those of
// pictures in view, at a lower priority, so that the picture is cached when it is shown again.
using LoadAbandoned = std::shared_ptr<std::atomic_bool>;

// The one loader of file pictures. Pictures come first from the preview helper's drawing of files
// it has a kind of preview for (fonts, audio, colour tables …), then the desktop's thumbnail cache
// when it holds a fresh one, the file itself decoded by the preview helper (pictures, scaled and
// turned upright; a PDF's first page), the icon theme's icon of the file's type, and last the
// program's own kind symbols, so there is always a picture. Other documents show the desktop's
// thumbnail of them or their icon.
// Recent pictures are cached by path and side up to a number of bytes, and the opaque ones again,
// packed small, for many more (some 200 deck photographs): a deck gone through again need not
// decode its files again. An icon is made and kept once per file type and side, however many
// files show it. Decoding runs on a pool of its own; the picture cache is used on the main thread
// only.
class ThumbnailLoader
{
public:
    // What the caches may hold, in bytes of pixels. Pictures on screen are held by their views
    // besides; these keep the ones just left, for views that come back to them. A quarter of the
    // pictures' budget goes to the packed copies.
    static constexpr qsizetype pictureBudget = 48 * 1024 * 1024;
    static constexpr qsizetype packedBudget = pictureBudget / 4;
    static constexpr qsizetype iconBudget = 12 * 1024 * 1024;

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

    // At once: the picture cached for the side, else for the first cached side of fallbackSides().
    ThumbnailRef cachedThumbnail(const QString& path, double side) const;
    // The picture, loaded when not cached; never null.
    QCoro::Task<ThumbnailRef> thumbnail(QString path, FileKind kind, double side, LoadAbandoned outOfView = {});

    // Device pixels per point of the pictures made.
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }
    void clear();
    // Bytes the picture cache holds now, its packed copies counted.
    qsizetype cachedBytes() const { return m_pictures.totalCost() + m_packed.totalCost(); }
    // Pictures asked of the preview helper so far, for tests and benchmarks.
    int helperRequests() const { return m_helperRequests; }

    // A file as it is now on the disk (device, inode, size, modification time); none when it is
    // not there. Reads the disk: off the main thread.
    using FileStamp = std::optional<std::tuple<dev_t, ino_t, off_t, time_t, long>>;
    static FileStamp stampOf(const QString& path);

    // The icons of file types, one per type and side; safe on any thread.
    class IconShelf
    {
    public:
        ThumbnailRef find(const QString& key) const;
        void insert(const QString& key, const ThumbnailRef& icon);
        void clear();

    private:
        mutable QMutex m_mutex;
        QCache<QString, ThumbnailRef> m_icons {iconBudget};
    };

private:
    ThumbnailLoader();
    // The picture or icon cached under one key of cacheKey().
    ThumbnailRef cachedAt(const QString& key) const;

    QCache<QString, ThumbnailRef> m_pictures {pictureBudget - packedBudget};
    // The pictures of opaque files as JPEG, by the same keys, with the file each was decoded from:
    // made again without the helper while that file is unchanged.
    struct Packed
    {
        QByteArray bytes;
        FileStamp stamp;
    };
    QCache<QString, Packed> m_packed {packedBudget};
    // Which shelved icon a file shows at a side: a file's key and the icon's key, in bytes.
    QCache<QString, QString> m_iconKeys {1024 * 1024};
    IconShelf m_icons;
    QThreadPool m_pool;
    double m_scale = 1;
    int m_helperRequests = 0;
};
