#pragma once

#include "triage/KeyMap.h"

#include <chrono>
#include <optional>

// The name-clash sheet answers only keys meant for it. Its Return replaces a file, so a key typed
// ahead for the next card must not answer it: a key that arrives before the sheet is on screen, or
// so soon after that nobody can have read it, and the repeats of a held key answer nothing. Clicks
// on its buttons are not keys and answer at once.
struct ConflictKeyState
{
    // How long the sheet has been on screen; none until a frame with it has been shown.
    std::optional<std::chrono::milliseconds> shownFor;
    bool isAutoRepeat = false;
};

// How long the sheet is on screen before its keys count.
inline constexpr std::chrono::milliseconds conflictKeyDelay {500};

enum class ConflictKey {
    pass, // not the sheet's key: it goes on to the menus
    swallow, // the sheet's key, too early or repeated: used up, answering nothing
    skip,
    replace,
};

// Escape skips and Return replaces, once the sheet has been on screen long enough.
ConflictKey decideConflictKey(const KeyPress& press, const ConflictKeyState& state);
