#include "cards/ThumbnailLoader.h"

#include "cards/DesignPalette.h"
#include "cards/PreviewProcess.h"
#include "cards/SoftShadow.h"
#include "cards/SymbolImage.h"
#include "model/PreviewKind.h"
#include "platform/FileIcons.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/ThumbnailCache.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <optional>

namespace {

// An icon of a file type, as shelved under its key.
struct ShelvedIcon
{
    QString key;
    ThumbnailRef icon;
};

struct Loaded
{
    std::optional<Thumbnail> picture;
    QByteArray packed; // the picture decoded from the file, packed to be made again
    ThumbnailLoader::FileStamp stamp; // the file as it was before it was decoded
    ShelvedIcon icon; // set when the file's picture is its type's icon
    bool iconIsThePicture = false; // an icon kind: the icon is what the file looks like
    bool exists = false; // the file was there when its icon was made
    bool decodes = false; // the file itself is to be decoded
};

QImage fitted(const QImage& image, int pixels)
{
    if (std::max(image.width(), image.height()) <= pixels)
        return image;
    return image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

Thumbnail pictureThumbnail(const QImage& image, FileKind kind, int pixels)
{
    Thumbnail made;
    made.image = fitted(image, pixels);
    made.isTransparent = ThumbnailLoader::probeTransparency(made.image);
    if (!made.isTransparent && ThumbnailLoader::isPhotographKind(kind)) {
        const QImage small = made.image.scaled(48, 48, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        made.backdrop = softShadow::blurred(softShadow::saturated(small, 1.4), 3);
    }
    return made;
}

// The program's own symbol for the kind, in the kind's colour: shown where no icon theme is.
QImage kindIcon(FileKind kind, int pixels)
{
    return SymbolImage::render(fileKind::symbol(kind), QSize(pixels, pixels), design::kindTint(kind), pixels * 0.1);
}

// The icon of the file's type at that many pixels, from the shelf when it was made before.
ShelvedIcon iconThumbnail(const QString& path, FileKind kind, int pixels, ThumbnailLoader::IconShelf& shelf)
{
    const QStringList names = fileIcons::iconNames(path);
    const QString key = fileKind::rawValue(kind) + u'|' + QString::number(pixels) + u'|' + names.join(u' ');
    if (ThumbnailRef shelved = shelf.find(key))
        return {key, shelved};
    QImage image = fileIcons::themedIcon(names, pixels);
    if (image.isNull())
        image = kindIcon(kind, pixels);
    Thumbnail made;
    made.image = fitted(image, pixels);
    made.isIcon = true;
    auto icon = std::make_shared<const Thumbnail>(std::move(made));
    shelf.insert(key, icon);
    return {key, icon};
}

// Off the main thread, what needs no parser: the icon of an icon kind, else a fresh picture in the
// desktop's thumbnail cache. `decodes` is set when the file itself should be decoded next.
Loaded loadWithoutDecoding(const QString& path, FileKind kind, int pixels, bool decodable,
    ThumbnailLoader::IconShelf& shelf, std::optional<QImage>& smaller)
{
    Loaded loaded;
    if (ThumbnailLoader::isIconKind(kind)) {
        loaded.icon = iconThumbnail(path, kind, pixels, shelf);
        loaded.iconIsThePicture = true;
        return loaded;
    }
    std::optional<thumbnailCache::Entry> cached = thumbnailCache::freshThumbnail(path, pixels);
    if (cached && (cached->largeEnough || !decodable)) {
        loaded.picture = pictureThumbnail(cached->image, kind, pixels);
        return loaded;
    }
    if (cached)
        smaller = std::move(cached->image);
    loaded.decodes = decodable;
    if (decodable)
        loaded.stamp = ThumbnailLoader::stampOf(path);
    if (!decodable) {
        loaded.icon = iconThumbnail(path, kind, pixels, shelf);
        loaded.exists = targetAttributes(path).has_value();
    }
    return loaded;
}

// An opaque picture as JPEG: about a tenth of its pixels' bytes, and nothing a person would see
// lost at the size it is shown. Empty for a picture with transparency.
QByteArray packed(const Thumbnail& picture)
{
    if (picture.isTransparent || picture.image.hasAlphaChannel())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.image.save(&buffer, "JPG", 90))
        return {};
    return bytes;
}

// Off the main thread, once the file has been decoded (or not): its picture, else the smaller
// picture the thumbnail cache had, else the icon.
Loaded settle(const QString& path, FileKind kind, int pixels, const std::optional<QImage>& decoded,
    const std::optional<QImage>& smaller, ThumbnailLoader::IconShelf& shelf)
{
    Loaded loaded;
    if (decoded || smaller) {
        loaded.picture = pictureThumbnail(decoded ? *decoded : *smaller, kind, pixels);
        if (decoded)
            loaded.packed = packed(*loaded.picture);
        return loaded;
    }
    loaded.icon = iconThumbnail(path, kind, pixels, shelf);
    loaded.exists = targetAttributes(path).has_value();
    return loaded;
}

bool isPdf(const QString& path)
{
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

qsizetype bytes(const Thumbnail& thumbnail)
{
    return thumbnail.image.sizeInBytes() + thumbnail.backdrop.sizeInBytes();
}

} // namespace

ThumbnailLoader& ThumbnailLoader::shared()
{
    // Lives as long as the process: views everywhere hold pictures from it.
    static auto* loader = new ThumbnailLoader;
    return *loader;
}

ThumbnailLoader::ThumbnailLoader()
{
    m_pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() / 2, 2, 4));
    // Work still running when the program ends uses objects the process takes down after the
    // application object (the icon index, Qt's type database): the end waits for it. Work whose
    // view has gone returns at once.
    qAddPostRoutine([] { ThumbnailLoader::shared().m_pool.waitForDone(); });
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            m_scale = std::max(m_scale, screen->devicePixelRatio());
        fileIcons::setThemeName(QIcon::themeName());
    }
}

ThumbnailLoader::FileStamp ThumbnailLoader::stampOf(const QString& path)
{
    const std::optional<struct stat> attributes = targetAttributes(path);
    if (!attributes)
        return std::nullopt;
    return std::tuple {attributes->st_dev, attributes->st_ino, attributes->st_size, attributes->st_mtim.tv_sec,
        attributes->st_mtim.tv_nsec};
}

QString ThumbnailLoader::cacheKey(const QString& path, double side)
{
    return path + u'|' + QString::number(qint64(std::trunc(side)));
}

const QList<int>& ThumbnailLoader::fallbackSides()
{
    static const QList<int> sides {560, 320, 220, 160, 64};
    return sides;
}

bool ThumbnailLoader::isIconKind(FileKind kind)
{
    return kind == FileKind::audio || kind == FileKind::archive || kind == FileKind::folder
        || kind == FileKind::code || kind == FileKind::other;
}

bool ThumbnailLoader::isPhotographKind(FileKind kind)
{
    return kind == FileKind::image || kind == FileKind::video || kind == FileKind::design;
}

bool ThumbnailLoader::probeTransparency(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return false;
    const QImage reduced = image.scaled(32, 32, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                               .convertToFormat(QImage::Format_Alpha8);
    for (int y = 0; y < reduced.height(); ++y) {
        const uchar* line = reduced.constScanLine(y);
        for (int x = 0; x < reduced.width(); ++x) {
            if (line[x] < 250)
                return true;
        }
    }
    return false;
}

ThumbnailRef ThumbnailLoader::IconShelf::find(const QString& key) const
{
    const QMutexLocker locker(&m_mutex);
    const ThumbnailRef* found = m_icons.object(key);
    return found ? *found : nullptr;
}

void ThumbnailLoader::IconShelf::insert(const QString& key, const ThumbnailRef& icon)
{
    const QMutexLocker locker(&m_mutex);
    m_icons.insert(key, new ThumbnailRef(icon), bytes(*icon));
}

void ThumbnailLoader::IconShelf::clear()
{
    const QMutexLocker locker(&m_mutex);
    m_icons.clear();
}

void ThumbnailLoader::clear()
{
    m_pictures.clear();
    m_packed.clear();
    m_iconKeys.clear();
    m_icons.clear();
}

ThumbnailRef ThumbnailLoader::cachedAt(const QString& key) const
{
    if (const ThumbnailRef* found = m_pictures.object(key))
        return *found;
    if (const QString* icon = m_iconKeys.object(key))
        return m_icons.find(*icon);
    return nullptr;
}

ThumbnailRef ThumbnailLoader::cachedThumbnail(const QString& path, double side) const
{
    if (ThumbnailRef found = cachedAt(cacheKey(path, side)))
        return found;
    for (const int other : fallbackSides()) {
        if (ThumbnailRef found = cachedAt(cacheKey(path, other)))
            return found;
    }
    return nullptr;
}

QCoro::Task<ThumbnailRef> ThumbnailLoader::thumbnail(
    QString path, FileKind kind, double side, LoadAbandoned outOfView)
{
    const QString key = cacheKey(path, side);
    if (ThumbnailRef found = cachedAt(key))
        co_return found;
    // Fonts, colour tables, swatches, audio and models: drawn by the preview helper from the
    // file's contents; when that gives nothing the file goes the way of its kind.
    if (previewKind::forPath(path)) {
        ++m_helperRequests;
        const std::optional<QImage> art
            = co_await PreviewProcess::shared().drawnPreview(path, side, m_scale, {}, outOfView);
        if (art) {
            Thumbnail drawn;
            drawn.image = *art;
            drawn.isArt = true;
            auto made = std::make_shared<const Thumbnail>(std::move(drawn));
            m_pictures.insert(key, new ThumbnailRef(made), bytes(*made));
            co_return made;
        }
    }
    const int pixels = std::max(1, int(std::lround(side * m_scale)));
    const bool pdf = isPdf(path);
    const bool video = kind == FileKind::video;
    const bool decodable
        = pdf || video || kind == FileKind::image || kind == FileKind::design || kind == FileKind::vector;
    // A picture decoded before and packed since is unpacked here, without the helper, unless the
    // file has changed since.
    if (const Packed* found = m_packed.object(key)) {
        const auto unpack = [path, packed = *found, kind, pixels] {
            if (!packed.stamp || ThumbnailLoader::stampOf(path) != packed.stamp)
                return std::optional<Thumbnail>();
            const QImage image = QImage::fromData(packed.bytes, "JPG");
            return image.isNull() ? std::optional<Thumbnail>() : pictureThumbnail(image, kind, pixels);
        };
        if (std::optional<Thumbnail> unpacked = co_await QtConcurrent::run(&m_pool, unpack)) {
            auto made = std::make_shared<const Thumbnail>(std::move(*unpacked));
            m_pictures.insert(key, new ThumbnailRef(made), bytes(*made));
            co_return made;
        }
        m_packed.remove(key);
    }
    std::optional<QImage> smaller;
    const auto first = [path, kind, pixels, decodable, shelf = &m_icons, cached = &smaller] {
        return loadWithoutDecoding(path, kind, pixels, decodable, *shelf, *cached);
    };
    Loaded loaded = co_await QtConcurrent::run(&m_pool, first);
    if (loaded.decodes) {
        // Pictures and PDF pages are decoded by the preview helper too: image decoders are
        // parsers of whatever lands in a folder as much as the others.
        ++m_helperRequests;
        std::optional<QImage> decoded;
        if (pdf) {
            if (const auto page = co_await PreviewProcess::shared().pdfPage(path, pixels, {}, outOfView))
                decoded = page->image;
        } else if (video) {
            // One frame from the middle of the video stands for it.
            const QList<QImage> frames
                = co_await PreviewProcess::shared().videoFrames(path, 1, pixels, {}, outOfView);
            if (!frames.isEmpty())
                decoded = frames.first();
        } else {
            decoded = co_await PreviewProcess::shared().picture(path, pixels, {}, outOfView);
        }
        const auto then = [path, kind, pixels, decoded, smaller, shelf = &m_icons] {
            return settle(path, kind, pixels, decoded, smaller, *shelf);
        };
        const FileStamp stamp = loaded.stamp;
        loaded = co_await QtConcurrent::run(&m_pool, then);
        loaded.stamp = stamp;
    }
    if (loaded.picture) {
        auto made = std::make_shared<const Thumbnail>(std::move(*loaded.picture));
        m_pictures.insert(key, new ThumbnailRef(made), bytes(*made));
        if (!loaded.packed.isEmpty() && loaded.stamp)
            m_packed.insert(key, new Packed {loaded.packed, loaded.stamp}, loaded.packed.size());
        co_return made;
    }
    const auto remember = [&] {
        m_iconKeys.insert(key, new QString(loaded.icon.key), (key.size() + loaded.icon.key.size()) * 2);
    };
    if (loaded.iconIsThePicture) {
        remember();
        co_return loaded.icon.icon;
    }
    // An earlier load at another side is better than the icon; it is not stored under this key.
    if (ThumbnailRef other = cachedThumbnail(path, side))
        co_return other;
    // A file that has gone gets its icon again next time, from the start.
    if (loaded.exists)
        remember();
    co_return loaded.icon.icon;
}
