#include "platform/ThumbnailCache.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QImageReader>
#include <QStandardPaths>

#include <iterator>

namespace thumbnailCache {

namespace {

struct Folder
{
    const char* name;
    int pixels;
};

// Smallest first.
constexpr Folder folders[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

QString cacheRoot()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/thumbnails");
}

QByteArray fileURI(const QString& path)
{
    // The file's bytes percent-encoded, leaving the characters a file URI's path may hold as they are.
    return QByteArrayLiteral("file://") + nativePath(path).toPercentEncoding("!$&'()*+,;=:@/");
}

// Thumbnails are small: a picture larger than the largest size the cache holds is no thumbnail.
constexpr int largestSide = std::rbegin(folders)->pixels;

std::optional<QImage> readEntry(const QString& entry, const QByteArray& uri, qint64 modified)
{
    QImageReader reader(entry, "png");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > largestSide || size.height() > largestSide)
        return std::nullopt;
    // The texts are taken from the decoded picture: before it, the reader offers them only as one
    // "key: value" description, split at the first colon, which loses keys such as "Thumb::MTime".
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 stamp = image.text(QStringLiteral("Thumb::MTime")).toLongLong(&ok);
    if (!ok || stamp != modified)
        return std::nullopt;
    const QString recorded = image.text(QStringLiteral("Thumb::URI"));
    if (!recorded.isEmpty() && recorded.toUtf8() != uri)
        return std::nullopt;
    return image;
}

} // namespace

QString entryName(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(fileURI(path), QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
}

std::optional<Entry> freshThumbnail(const QString& path, int pixels)
{
    const auto info = targetAttributes(path);
    if (!info)
        return std::nullopt;
    const qint64 modified = info->st_mtim.tv_sec;
    const QByteArray uri = fileURI(path);
    const QString root = cacheRoot();
    const QString name = entryName(path);

    // The smallest that is large enough, else the largest there is.
    QList<Folder> order;
    for (const Folder& folder : folders) {
        if (folder.pixels >= pixels)
            order.append(folder);
    }
    for (auto it = std::rbegin(folders); it != std::rend(folders); ++it) {
        if (it->pixels < pixels)
            order.append(*it);
    }
    for (const Folder& folder : order) {
        const QString entry = root + u'/' + QLatin1String(folder.name) + u'/' + name;
        if (!QFileInfo::exists(entry))
            continue;
        if (std::optional<QImage> image = readEntry(entry, uri, modified)) {
            const bool largeEnough = folder.pixels >= pixels || std::max(image->width(), image->height()) >= pixels;
            return Entry {*image, largeEnough};
        }
    }
    return std::nullopt;
}

} // namespace thumbnailCache
