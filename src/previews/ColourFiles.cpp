// The pictures of colour look-up tables and swatch exchange files, read from disk.
#include "previews/CubeLut.h"
#include "previews/Renderers.h"
#include "previews/SwatchExchange.h"

#include <QFileInfo>

namespace previews {

namespace {

// The largest .cube text read: a 65³ table written out generously stays well below it.
constexpr qint64 maxCubeBytes = 23'999'999;
// The largest .ase file read: ten thousand entries with long names fit many times over.
constexpr qint64 maxSwatchBytes = 16 * 1024 * 1024;

} // namespace

std::optional<QImage> renderLutFile(const InputFile& file, QSize points, double scale)
{
    const std::optional<QByteArray> bytes = file.contents(maxCubeBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<QString> text = cubeText(*bytes);
    if (!text)
        return std::nullopt;
    const std::optional<Lut> lut = parseCubeLut(*text);
    if (!lut)
        return std::nullopt;
    const QString title = lut->title.value_or(QFileInfo(file.path()).completeBaseName());
    return renderLutPreview(*lut, title, points, scale);
}

std::optional<QImage> renderSwatchFile(const InputFile& file, QSize points, double scale)
{
    const std::optional<QByteArray> bytes = file.contents(maxSwatchBytes);
    if (!bytes)
        return std::nullopt;
    const std::optional<Swatches> swatches = parseSwatchExchange(*bytes);
    if (!swatches || swatches->colors.isEmpty())
        return std::nullopt;
    return renderSwatchGrid(*swatches, points, scale);
}

} // namespace previews
