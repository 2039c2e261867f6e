#pragma once

// Qt Quick 6.4 tells a screen reader that every control is enabled, whether it is or not. Once
// installed (before the first window), a disabled control reads as disabled, and everything else
// a control answers stays Qt Quick's own.
namespace DisabledControls {

void install();

} // namespace DisabledControls
