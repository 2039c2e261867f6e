#pragma once

// Qt Quick tells a screen reader about items that are no longer in any window: each one taken
// apart leaves its parent first, and an item without a parent counts as shown again. Asked about
// such an item in the middle of its destruction, Qt Quick Controls answer from the parts of it
// already destroyed, and the program crashes. Once installed (before the first window), what
// happens to items outside every window stays unsaid; a screen reader heard them hidden as they
// left their window.
namespace AccessibleTeardown {

void install();

} // namespace AccessibleTeardown
