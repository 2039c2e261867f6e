/*
 * Finds out what a file can show and loads it without blocking the main thread. find opens the
 * file and settles its source, taking the start of a text along; decoded then asks the helper for
 * a picture or page, or passes the text on. load runs these two for a caller without an item,
 * while loadInto does so for the item and also reads the details. Each reload raises m_generation,
 * and a load whose number is no longer current leaves the item untouched.
 */
#include "cards/FilePreview.h"

#include "cards/PreviewProcess.h"
#include "model/FileKind.h"
#include "platform/Background.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QMimeDatabase>
#include <QPainter>
#include <QPointer>

namespace {

// Reads at most textCap bytes. A zero byte among them marks the file as binary, and find then
// falls back to showing details only.
std::optional<FilePreview::Content> textStart(QFile& file)
{
    const QByteArray bytes = file.read(FilePreview::textCap);
    if (bytes.contains('\0'))
        return std::nullopt;
    // A file of exactly 65,536 bytes is whole; one byte more makes it truncated.
    return FilePreview::Content {
        FilePreview::Mode::Text, {}, QString::fromUtf8(bytes), file.size() > FilePreview::textCap, 0};
}

} // namespace

FilePreview::Found FilePreview::find(const QString& path)
{
    // Opened by its bytes, so a name that is not UTF-8 still previews.
    const std::unique_ptr<QFile> file = openRegularFile(path);
    if (!file)
        return {};
    const QMimeType type
        = QMimeDatabase().mimeTypeForFileNameAndData(displayText(path.section(u'/', -1)), file.get());
    // Type detection works on the same open file, so textStart needs it back at the first byte.
    file->seek(0);
    if (type.inherits(QStringLiteral("application/pdf")))
        return {Source::pdfPage, {}};
    // Tested before plain text, because SVG is an image type that also inherits text/plain through
    // XML and would otherwise show its source.
    if (type.name().startsWith(QLatin1String("image/")))
        return {Source::picture, {}};
    if (type.inherits(QStringLiteral("text/plain")))
        return {Source::text, textStart(*file).value_or(Content {})};
    return {};
}

QCoro::Task<FilePreview::Content> FilePreview::decoded(QString path, int pictureSide, Found found)
{
    // Pictures and pages are decoded by the preview helper, never in the program.
    switch (found.source) {
    case Source::pdfPage:
        if (const auto page = co_await PreviewProcess::shared().pdfPage(path, pictureSide))
            co_return Content {Mode::Picture, page->image, {}, false, page->pageCount};
        break;
    case Source::picture:
        if (const std::optional<QImage> image = co_await PreviewProcess::shared().picture(path, pictureSide))
            co_return Content {Mode::Picture, *image, {}, false, 1};
        break;
    case Source::text:
        co_return found.text;
    case Source::details:
        break;
    }
    // A helper that returns nothing ends here too, so a damaged picture shows its details and not
    // an error.
    co_return Content {};
}

QCoro::Task<FilePreview::Content> FilePreview::load(QString path, int pictureSide)
{
    const auto work = [path] { return find(path); };
    Found found = co_await inBackground(work);
    co_return co_await decoded(path, pictureSide, std::move(found));
}

FileDetails FilePreview::detailsOf(const QString& path)
{
    // The item itself: a link's own size and date, never those of what it leads to.
    const auto info = itemAttributes(path);
    const bool folder = info && S_ISDIR(info->st_mode);
    const FileKind kind = fileKind::classify(path, folder);
    FileDetails details {displayText(path.section(u'/', -1)), fileKind::rawValue(kind),
        fileKind::displayName(kind), fileKind::symbol(kind), {}, {}};
    if (info) {
        const QLocale locale;
        if (!folder)
            details.size = locale.formattedDataSize(info->st_size, 1, QLocale::DataSizeSIFormat);
        // Whole milliseconds, the rest cut off: 12 s and 345,678,901 ns become 12,345 ms.
        const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
            qint64(info->st_mtim.tv_sec) * 1000 + info->st_mtim.tv_nsec / 1000000);
        details.date = locale.toString(modified, QLocale::LongFormat);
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
    // The name is known without the disk; the rest arrives with the content.
    m_details = FileDetails {};
    m_hasDetails = false;
    m_details.name = path.isEmpty() ? QString() : displayText(path.section(u'/', -1));
    emit pathChanged();
    emit detailsChanged();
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
    // m_hasDetails turns true only when a load lands, so a reload that overtakes the first one
    // still reads the details.
    loadInto(this, generation, m_path, m_pictureSide, !m_hasDetails);
}

// Static, with a guarded pointer and its arguments by value: the item may be destroyed while the
// coroutine waits, and nothing here may depend on it unchecked.
QCoro::Task<> FilePreview::loadInto(
    QPointer<FilePreview> self, quint64 generation, QString path, int side, bool readsDetails)
{
    const auto work = [path, readsDetails] {
        return std::pair(readsDetails ? std::optional(detailsOf(path)) : std::nullopt, find(path));
    };
    auto [details, found] = co_await inBackground(work);
    // Checked after each wait, since the item or its path may have changed meanwhile. Stopping
    // here also spares the helper a decode nobody will see.
    if (!self || self->m_generation != generation)
        co_return;
    Content content = co_await decoded(path, side, std::move(found));
    if (!self || self->m_generation != generation)
        co_return;
    // Details go in before the content, so a view that reacts to contentChanged already finds them
    // filled in.
    if (details) {
        self->m_hasDetails = true;
        if (self->m_details != *details) {
            self->m_details = std::move(*details);
            emit self->detailsChanged();
        }
    }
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
    // The smaller ratio fits the whole picture, enlarging small ones too. An 800 by 400 picture in
    // a room of 400 by 300 gets min(0.5, 0.75) = 0.5, is drawn 400 by 200 and starts 50 down.
    const qreal scale = std::min(room.width() / image.width(), room.height() / image.height());
    const QSizeF drawn = image.size().toSizeF() * scale;
    const QRectF target((room.width() - drawn.width()) / 2, (room.height() - drawn.height()) / 2,
        drawn.width(), drawn.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}
