#include "cards/FilePreview.h"

#include "cards/ThumbnailLoader.h"
#include "model/FileKind.h"
#include "platform/Background.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>

namespace {

QSize fitted(QSizeF size, int side)
{
    if (size.isEmpty())
        return {};
    const qreal scale = std::min(1.0, side / std::max(size.width(), size.height()));
    return QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale)));
}

std::optional<FilePreview::Content> pdfPage(const QString& path, int side)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None || document.pageCount() < 1)
        return std::nullopt;
    const QSize size = fitted(document.pagePointSize(0) * 2, side);
    if (size.isEmpty())
        return std::nullopt;
    QImage page = document.render(0, size);
    if (page.isNull())
        return std::nullopt;
    // Pages without a background of their own are paper-white.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, page);
    return FilePreview::Content {FilePreview::Mode::Picture, paper, {}, false, document.pageCount()};
}

std::optional<FilePreview::Content> picture(const QString& path, int side)
{
    const std::optional<QImage> image = ThumbnailLoader::readPicture(path, side);
    if (!image)
        return std::nullopt;
    return FilePreview::Content {FilePreview::Mode::Picture, *image, {}, false, 1};
}

std::optional<FilePreview::Content> textStart(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(FilePreview::textCap);
    if (bytes.contains('\0'))
        return std::nullopt;
    return FilePreview::Content {
        FilePreview::Mode::Text, {}, QString::fromUtf8(bytes), file.size() > FilePreview::textCap, 0};
}

} // namespace

FilePreview::Content FilePreview::load(const QString& path, int pictureSide)
{
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable())
        return {};
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    std::optional<Content> content;
    if (type.inherits(QStringLiteral("application/pdf")))
        content = pdfPage(path, pictureSide);
    else if (type.name().startsWith(QLatin1String("image/")))
        content = picture(path, pictureSide);
    else if (type.inherits(QStringLiteral("text/plain")))
        content = textStart(path);
    return content.value_or(Content {});
}

QVariantMap FilePreview::detailsOf(const QString& path)
{
    const QFileInfo info(path);
    const FileKind kind = fileKind::classify(path, info.isDir());
    const QLocale locale;
    QVariantMap details {{"name", info.fileName()}, {"kind", fileKind::rawValue(kind)},
        {"kindName", fileKind::displayName(kind)}, {"symbol", fileKind::symbol(kind)}, {"size", QString()},
        {"date", QString()}};
    if (info.exists()) {
        if (!info.isDir())
            details.insert("size", locale.formattedDataSize(info.size(), 1, QLocale::DataSizeSIFormat));
        details.insert("date", locale.toString(info.lastModified(), QLocale::LongFormat));
    }
    return details;
}

FilePreview::FilePreview(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FilePreview::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    m_details = path.isEmpty() ? QVariantMap() : detailsOf(path);
    emit pathChanged();
    reload();
}

void FilePreview::setPictureSide(int side)
{
    if (m_pictureSide == side)
        return;
    m_pictureSide = side;
    emit pictureSideChanged();
    reload();
}

void FilePreview::reload()
{
    const quint64 generation = ++m_generation;
    m_content = Content {m_path.isEmpty() ? Mode::Details : Mode::Loading, {}, {}, false, 0};
    emit contentChanged();
    update();
    if (m_path.isEmpty())
        return;
    loadInto(this, generation, m_path, m_pictureSide);
}

QCoro::Task<> FilePreview::loadInto(QPointer<FilePreview> self, quint64 generation, QString path, int side)
{
    const auto work = [path, side] { return load(path, side); };
    Content content = co_await inBackground(work);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_content = std::move(content);
    emit self->contentChanged();
    self->update();
}

void FilePreview::paint(QPainter* painter)
{
    const QImage& image = m_content.picture;
    if (m_content.mode != Mode::Picture || image.isNull())
        return;
    const QSizeF room = size();
    const qreal scale = std::min(room.width() / image.width(), room.height() / image.height());
    const QSizeF drawn = image.size().toSizeF() * scale;
    const QRectF target((room.width() - drawn.width()) / 2, (room.height() - drawn.height()) / 2,
        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}
