#include "model/ProjectLocation.h"

void requireDrive(const QString& target, const std::optional<ProjectDrive>& drive)
{
    // Until volumes are read, every folder counts as being on its drive.
    Q_UNUSED(target);
    Q_UNUSED(drive);
}
