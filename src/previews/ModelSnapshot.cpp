#include "previews/Renderers.h"

namespace previews {

std::optional<QImage> renderModelFile(const QString&, QSize, double)
{
    return std::nullopt; // not drawn yet: the loader goes on to the thumbnail or icon
}

} // namespace previews
