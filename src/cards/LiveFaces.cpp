/*
 * Chooses the moving face for a card and turns a pointer position into a frame number.
 */
#include "cards/LiveFaces.h"

#include "model/PreviewKind.h"

#include <algorithm>
#include <cmath>

LiveFaces::Kind LiveFaces::kindFor(const FileItem& item)
{
    if (item.isBatch || item.isDirectory)
        return Kind::None;
    if (item.kind == FileKind::video)
        return Kind::Scrubber;
    if (previewKind::forPath(item.url) == PreviewKind::model)
        return Kind::Turntable;
    return Kind::None;
}

double LiveFaces::scrubPosition(double x, double width)
{
    const double position = width >= 1 ? x / width : x;
    if (!std::isfinite(position))
        return 0;
    return std::clamp(position, 0.0, 1.0);
}

int LiveFaces::frameIndex(qsizetype count, double position)
{
    // Written as a negation so that NaN is refused too.
    if (count <= 0 || !(position >= 0))
        return -1;
    // With 8 frames, 0.5 gives frame 4; 1.0 would give 8 and is held to 7.
    return int(std::min<double>(double(count - 1), std::floor(double(count) * std::min(position, 1.0))));
}
