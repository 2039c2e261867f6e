#pragma once

#include "previews/InputFile.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The drawn pictures of files, made from their contents. Everything here parses whatever lands in
// a watched folder, so it runs only inside the limited helper process (varnholt-previews), never
// in the program itself. Each function reads the file it is given (in the helper, through the
// descriptor the program opened), refuses anything but a regular file, bounds what it reads, and
// gives nothing rather than fail.
//
// `points` is the picture's size in points; pictures are drawn at `scale` pixels per point and
// carry that as their device pixel ratio.

namespace previews {

// The picture for a file whose name gives it a drawn preview kind; nothing for other files or
// when the file cannot be drawn.
std::optional<QImage> renderPreview(const InputFile& file, double side, double scale);

std::optional<QImage> renderFontSpecimen(const InputFile& file, QSize points, double scale);
std::optional<QImage> renderLutFile(const InputFile& file, QSize points, double scale);
std::optional<QImage> renderSwatchFile(const InputFile& file, QSize points, double scale);
std::optional<QImage> renderAudioFile(const InputFile& file, QSize points, double scale);
std::optional<QImage> renderModelFile(const InputFile& file, QSize points, double scale);

// Up to `count` still frames spread over a video, each at most `maxPixels` on its longer side;
// fewer or none when frames cannot be read. With `only`, just the frame of that index, sought
// once.
QList<QImage> extractVideoFrames(const InputFile& file, int count, int maxPixels, std::optional<int> only = {});

// The file's own picture as an image decoder reads it, turned upright and no more than `pixels` on
// its longer side; nothing when it cannot be decoded or has too many pixels to decode at all.
std::optional<QImage> readPicture(const InputFile& file, int pixels);

// The first page of a PDF on white paper, no more than `pixels` on its longer side, and the number
// of pages.
struct PdfPage
{
    QImage image;
    int pageCount = 0;
};
std::optional<PdfPage> renderPdfPage(const InputFile& file, int pixels);

} // namespace previews
