/*
 * Picks the drawing function for a file from its path alone and hands its result on unchanged, so
 * a path without a drawn kind and a drawing that fails both end as no picture.
 */
#include "previews/Renderers.h"

#include "model/PreviewKind.h"

namespace previews {

std::optional<QImage> renderPreview(const InputFile& file, double side, double scale)
{
    const std::optional<PreviewKind> kind = previewKind::forPath(file.path());
    // Both tests are negated comparisons, so a NaN side or scale is refused too.
    if (!kind || !(side >= 1) || !(scale > 0))
        return std::nullopt;
    const QSize points = previewKind::pictureSize(side);
    switch (*kind) {
    case PreviewKind::font:
        return renderFontSpecimen(file, points, scale);
    case PreviewKind::lut:
        return renderLutFile(file, points, scale);
    case PreviewKind::swatches:
        return renderSwatchFile(file, points, scale);
    case PreviewKind::audio:
        return renderAudioFile(file, points, scale);
    case PreviewKind::model:
        return renderModelFile(file, points, scale);
    }
    return std::nullopt;
}

} // namespace previews
