#pragma once

#include "model/Project.h"

#include <optional>

// Throws FileOpsError::driveDisconnected with the drive's name when `target` is not on the drive
// the project lives on. Projects without a drive record always pass.
void requireDrive(const QString& target, const std::optional<ProjectDrive>& drive);
