/*
 * Runs decideConflictKey over one table: each row gives a key press, how long the sheet has been
 * shown and whether the key is repeating, together with the answer expected. The rows share no
 * state, so they can be reordered or extended freely.
 */
#include "triage/ConflictKeys.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

// Return and Escape answer the sheet only when pressed while it had been on screen a moment;
// every other key goes on.
TEST(ConflictKeys, AnswerOnlyKeysPressedWhileTheSheetWasSeen)
{
    using Key = KeyPress::Key;
    using Mod = KeyPress::Modifier;
    const KeyPress returnKey {Key::returnKey, "\r", {}};
    const KeyPress escape {Key::escape, "\x1b", {}};
    const struct
    {
        const char* what;
        KeyPress press;
        // Empty while the sheet has not been on screen yet, which swallows Return and Escape just
        // as too short a time does. The limit is inclusive: Return at 499ms is swallowed, at 500ms
        // it replaces.
        std::optional<std::chrono::milliseconds> shownFor;
        // True for a key being held down: Return and Escape are then swallowed even though the
        // sheet has been shown for 5s.
        bool repeat;
        // Ctrl+Return and Alt+Escape pass on, while Shift and the keypad flag leave Return a
        // replace.
        ConflictKey expected;
    } cases[] = {
        {"Return, seen long enough", returnKey, 500ms, false, ConflictKey::replace},
        {"Escape, seen long enough", escape, 2s, false, ConflictKey::skip},
        {"Shift+Return", {Key::returnKey, "\r", Mod::shift}, 1s, false, ConflictKey::replace},
        {"keypad Enter", {Key::returnKey, "\r", Mod::keypad}, 1s, false, ConflictKey::replace},
        {"Return before the sheet was on screen", returnKey, std::nullopt, false, ConflictKey::swallow},
        {"Return just after it appeared", returnKey, 499ms, false, ConflictKey::swallow},
        {"Return at once", returnKey, 0ms, false, ConflictKey::swallow},
        {"Escape before it was on screen", escape, std::nullopt, false, ConflictKey::swallow},
        {"a held Return", returnKey, 5s, true, ConflictKey::swallow},
        {"a held Escape", escape, 5s, true, ConflictKey::swallow},
        {"Ctrl+Return", {Key::returnKey, "\r", Mod::ctrl}, 1s, false, ConflictKey::pass},
        {"Alt+Escape", {Key::escape, "\x1b", Mod::alt}, 1s, false, ConflictKey::pass},
        {"a digit", {Key::other, "1", {}}, 1s, false, ConflictKey::pass},
        {"a digit typed ahead", {Key::other, "1", {}}, std::nullopt, false, ConflictKey::pass},
        {"Space", {Key::space, " ", {}}, 1s, false, ConflictKey::pass},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideConflictKey(c.press, {c.shownFor, c.repeat}), c.expected) << c.what;
}
