// The pictures of colour look-up tables and swatch exchange files, read from disk.
#include "previews/CubeLut.h"
#include "previews/Renderers.h"
#include "previews/SwatchExchange.h"

#include "platform/FileSystem.h"

#include <QFileInfo>

namespace previews {

namespace {

// The largest .cube text read: a 65³ table written out generously stays well below it.
constexpr qint64 maxCubeBytes = 23'999'999;
// The largest .ase file read: ten thousand entries with long names fit many times over.
constexpr qint64 maxSwatchBytes = 16 * 1024 * 1024;

// The file's bytes when it is a regular file of at most `cap` bytes; never waits on a pipe.
std::optional<QByteArray> fileContents(const QString& path, qint64 cap)
{
    try {
        return readRegularFile(path, cap);
    } catch (const Failure&) {
        return std::nullopt;
    }
}

} // namespace

std::optional<QImage> renderLutFile(const QString& path, QSize points, double scale)
{
    const std::optional<QByteArray> bytes = fileContents(path, maxCubeBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> text = cubeText(*bytes);
    if (!text)
        return std::nullopt;
    const std::optional<Lut> lut = parseCubeLut(*text);
    if (!lut)
        return std::nullopt;
    const QString title = lut->title.value_or(QFileInfo(path).completeBaseName());
    return renderLutPreview(*lut, title, points, scale);
}

std::optional<QImage> renderSwatchFile(const QString& path, QSize points, double scale)
{
    const std::optional<QByteArray> bytes = fileContents(path, maxSwatchBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<Swatches> swatches = parseSwatchExchange(*bytes);
    if (!swatches || swatches->colors.isEmpty())
        return std::nullopt;
    return renderSwatchGrid(*swatches, points, scale);
}

} // namespace previews
