#include "previews/Renderers.h"

#include "model/PreviewKind.h"

namespace previews {

std::optional<QImage> renderPreview(const QString& path, double side, double scale)
{
    const std::optional<PreviewKind> kind = previewKind::forPath(path);
    if (!kind || !(side >= 1) || !(scale > 0))
        return std::nullopt;
    const QSize points = previewKind::pictureSize(side);
    switch (*kind) {
    case PreviewKind::font:
        return renderFontSpecimen(path, points, scale);
    case PreviewKind::lut:
        return renderLutFile(path, points, scale);
    case PreviewKind::swatches:
        return renderSwatchFile(path, points, scale);
    case PreviewKind::audio:
        return renderAudioFile(path, points, scale);
    case PreviewKind::model:
        return renderModelFile(path, points, scale);
    }
    return std::nullopt;
}

} // namespace previews
