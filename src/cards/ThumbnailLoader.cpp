#include "cards/ThumbnailLoader.h"

#include "cards/DesignPalette.h"
#include "cards/SoftShadow.h"
#include "cards/SymbolImage.h"
#include "platform/FileIcons.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/ThumbnailCache.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cmath>
#include <optional>

namespace {

// Pictures whose pixel count is beyond this are not decoded at all.
constexpr qint64 largestPicture = 200'000'000;

// An icon of a file type, as shelved under its key.
struct ShelvedIcon
{
    QString key;
    ThumbnailRef icon;
};

struct Loaded
{
    bool abandoned = false;
    std::optional<Thumbnail> picture;
    ShelvedIcon icon; // set when the file's picture is its type's icon
    bool iconIsThePicture = false; // an icon kind: the icon is what the file looks like
    bool exists = false; // the file was there when its icon was made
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

Loaded load(const QString& path, FileKind kind, int pixels, const LoadAbandoned& abandoned,
    ThumbnailLoader::IconShelf& shelf)
{
    Loaded loaded;
    if (abandoned && abandoned->load()) {
        loaded.abandoned = true;
        return loaded;
    }
    // The program draws no previews of its own yet; those files take the paths below.
    if (ThumbnailLoader::isIconKind(kind)) {
        loaded.icon = iconThumbnail(path, kind, pixels, shelf);
        loaded.iconIsThePicture = true;
        return loaded;
    }
    const std::optional<thumbnailCache::Entry> cached = thumbnailCache::freshThumbnail(path, pixels);
    if (cached && cached->largeEnough) {
        loaded.picture = pictureThumbnail(cached->image, kind, pixels);
        return loaded;
    }
    if (const std::optional<QImage> image = ThumbnailLoader::readPicture(path, pixels)) {
        loaded.picture = pictureThumbnail(*image, kind, pixels);
        return loaded;
    }
    if (cached) {
        loaded.picture = pictureThumbnail(cached->image, kind, pixels);
        return loaded;
    }
    loaded.icon = iconThumbnail(path, kind, pixels, shelf);
    loaded.exists = targetAttributes(path).has_value();
    return loaded;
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
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        for (const QScreen* screen : QGuiApplication::screens())
            m_scale = std::max(m_scale, screen->devicePixelRatio());
        fileIcons::setThemeName(QIcon::themeName());
    }
}

std::optional<QImage> ThumbnailLoader::readPicture(const QString& path, int pixels)
{
    // Opened by its bytes; the name's extension is only a hint, the contents decide.
    const std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file)
        return std::nullopt;
    QImageReader reader(file.get(), path.section(u'.', -1).toLower().toLatin1());
    reader.setAutoTransform(true);
    if (!reader.canRead())
        return std::nullopt;
    const QSize size = reader.size();
    if (size.isValid()) {
        if (qint64(size.width()) * size.height() > largestPicture)
            return std::nullopt;
        if (std::max(size.width(), size.height()) > pixels)
            reader.setScaledSize(size.scaled(pixels, pixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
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
    QString path, FileKind kind, double side, LoadAbandoned abandoned)
{
    const QString key = cacheKey(path, side);
    if (ThumbnailRef found = cachedAt(key))
        co_return found;
    const int pixels = std::max(1, int(std::lround(side * m_scale)));
    const auto work = [path, kind, pixels, abandoned, shelf = &m_icons] {
        return load(path, kind, pixels, abandoned, *shelf);
    };
    Loaded loaded = co_await QtConcurrent::run(&m_pool, work);
    if (loaded.abandoned)
        co_return ThumbnailRef();
    if (loaded.picture) {
        auto made = std::make_shared<const Thumbnail>(std::move(*loaded.picture));
        m_pictures.insert(key, new ThumbnailRef(made), bytes(*made));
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
