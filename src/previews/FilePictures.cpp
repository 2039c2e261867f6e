#include "previews/Renderers.h"

#include <QImageReader>
#include <QPainter>
#include <QPdfDocument>

#include <algorithm>

namespace previews {

namespace {

// Pictures whose pixel count is beyond this are not decoded at all.
constexpr qint64 largestPicture = 200'000'000;

QSize fittedSize(QSizeF size, int pixels)
{
    if (size.isEmpty() || !(size.width() < 1e6) || !(size.height() < 1e6))
        return {};
    const qreal scale = std::min(1.0, pixels / std::max(size.width(), size.height()));
    return QSize(std::max(1, qRound(size.width() * scale)), std::max(1, qRound(size.height() * scale)));
}

} // namespace

std::optional<QImage> readPicture(const InputFile& file, int pixels)
{
    if (pixels < 1)
        return std::nullopt;
    // The name's extension is only a hint, the contents decide.
    const std::unique_ptr<QFile> device = file.reader();
    if (!device)
        return std::nullopt;
    QImageReader reader(device.get(), file.path().section(u'.', -1).toLower().toLatin1());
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
    // A reader that ignores the scaled size still gives no more than was asked for.
    if (std::max(image.width(), image.height()) > pixels)
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

std::optional<PdfPage> renderPdfPage(const InputFile& file, int pixels)
{
    const std::unique_ptr<QFile> device = file.reader();
    if (!device || pixels < 1)
        return std::nullopt;
    QPdfDocument document;
    document.load(device.get());
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return std::nullopt;
    const QSize size = fittedSize(document.pagePointSize(0) * 2, pixels);
    if (size.isEmpty())
        return std::nullopt;
    const QImage page = document.render(0, size);
    if (page.isNull())
        return std::nullopt;
    // Pages without a background of their own are paper-white.
    QImage paper(page.size(), QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter(&paper).drawImage(0, 0, page);
    return PdfPage {paper, document.pageCount()};
}

} // namespace previews
