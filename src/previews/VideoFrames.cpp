#include "previews/Renderers.h"

namespace previews {

QList<QImage> extractVideoFrames(const QString&, int, int)
{
    return {}; // not read yet: a video shows no frames
}

} // namespace previews
