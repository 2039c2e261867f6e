/*
 * Checks the two steps that turn a keystroke into a command: KeyPress::fromQt reads the key,
 * modifiers and text of a Qt event into a KeyPress, and decideKey maps that press and the current
 * KeyState to a KeyAction. The steps are tested apart, so the decision table builds its presses by
 * hand with the helpers below and needs no Qt events. Both tests walk a table whose rows share no
 * mutable state. The rules have an order of precedence, so many rows exist to show which of two
 * matching rules wins.
 */
#include "triage/KeyMap.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using Kind = KeyAction::Kind;
using Key = KeyPress::Key;
using Mod = KeyPress::Modifier;

// The key stays Key::other unless given, so the press is known by its text alone. That is how the
// rows for a typed "\x7f" and "\b" show that Delete is recognised from the character too, without
// Key::deleteForward or Key::backspace.
KeyPress press(const QString& characters, KeyPress::Modifiers modifiers = {}, Key key = Key::other)
{
    return {key, characters, modifiers};
}

// Builds a press of a named key with the text that key types, so a row need not repeat it.
KeyPress special(Key key, KeyPress::Modifiers modifiers = {})
{
    // Built once, on the first call. A key added to the tests needs an entry here, because value()
    // returns an empty string for a key it does not find and the press would then carry no text.
    static const QHash<Key, QString> typed {{Key::backspace, "\b"}, {Key::deleteForward, "\x7f"},
        {Key::returnKey, "\r"}, {Key::space, " "}, {Key::escape, "\x1b"}};
    return {key, typed.value(key), modifiers};
}

// Parts a kind does not use keep 0 and the empty string: slot 5 is {pressDigit, 5, ""} and the
// letter s is {pressLetter, 0, "s"}, which is why the letter rows spell out the 0.
KeyAction action(Kind kind, int digit = 0, const QString& letter = {})
{
    return {kind, digit, letter};
}

// Stands both for keys that do nothing, such as 0, and for chords left to the menus, such as
// Ctrl-Z: the decision does not tell the two apart.
const KeyAction ignored = action(Kind::ignore);

} // namespace

// Every rule of the map, in its order of precedence, with the states that decide between rules.
TEST(KeyMap, DecidesEachKeyByTheFirstRuleThatApplies)
{
    // No flag is set here, and the states below set only the flags their rows are about, so a
    // differing result can be traced to those flags.
    const KeyState plain;
    KeyState scanError;
    scanError.hasScanError = true;
    KeyState conflict;
    conflict.hasConflict = true;
    KeyState editor;
    editor.editorOpen = true;
    KeyState cardOpen;
    cardOpen.cardOpen = true;
    // With both open, Escape gives closePreview, and closeCard only once the preview is gone.
    KeyState cardAndPreview = cardOpen;
    cardAndPreview.previewOpen = true;
    KeyState pending;
    pending.projectPending = true;
    // Here the preview waits instead: Escape first gives forgetPendingProject, although
    // previewOpen alone would give closePreview.
    KeyState pendingAndPreview = pending;
    pendingAndPreview.previewOpen = true;
    KeyState preview;
    preview.previewOpen = true;
    KeyState gridSelection;
    gridSelection.isGrid = true;
    gridSelection.hasSelection = true;
    // Differs from gridSelection only in hasSelection, which turns Escape from clearSelection into
    // ignored.
    KeyState gridEmpty;
    gridEmpty.isGrid = true;
    KeyState deckSelection; // a selection left from the grid counts only in grid mode
    deckSelection.hasSelection = true;

    // Rows follow the numbered rules, and some pin the order between two of them. Ctrl-Backspace
    // is ignored although a plain Backspace trashes, so the Ctrl rule must come before Delete; "a"
    // with Ctrl is ignored on an open card although it selects all elsewhere, so the card rule
    // must come before Ctrl.
    const struct
    {
        const char* what;
        KeyState state;
        KeyPress press;
        KeyAction expected;
    } cases[] = {
        // 1. Blocked states: nothing counts.
        {"digit with a scan error", scanError, press("1"), ignored},
        {"letter with a scan error", scanError, press("s"), ignored},
        {"delete with a conflict", conflict, special(Key::backspace), ignored},
        {"space with a conflict", conflict, special(Key::space), ignored},
        {"escape with the editor open", editor, special(Key::escape), ignored},
        {"ctrl-a with the editor open", editor, press("a", Mod::ctrl), ignored},
        // 2. An open card takes only Escape and a bare U.
        {"escape closes the open card", cardOpen, special(Key::escape), action(Kind::closeCard)},
        {"escape closes the preview first", cardAndPreview, special(Key::escape), action(Kind::closePreview)},
        {"u splits the open card", cardOpen, press("u"), action(Kind::splitOpenCard)},
        {"shift-u is not u", cardOpen, press("U", Mod::shift), ignored},
        {"caps lock u is not u", cardOpen, press("U", Mod::capsLock), ignored},
        {"keypad flag stops u", cardOpen, press("u", Mod::keypad), ignored},
        {"delete is ignored on an open card", cardOpen, special(Key::backspace), ignored},
        {"return is ignored on an open card", cardOpen, special(Key::returnKey), ignored},
        {"space is ignored on an open card", cardOpen, special(Key::space), ignored},
        {"a digit is ignored on an open card", cardOpen, press("3"), ignored},
        {"ctrl-a is ignored on an open card", cardOpen, press("a", Mod::ctrl), ignored},
        // 3. Ctrl chords: only Ctrl-A, the rest go to the menus.
        {"ctrl-a selects all", plain, press("a", Mod::ctrl), action(Kind::selectAll)},
        {"ctrl-shift-a selects all", gridEmpty, press("A", Mod::ctrl | Mod::shift), action(Kind::selectAll)},
        {"ctrl-alt-a is the menu's", plain, press("a", Mod::ctrl | Mod::alt), ignored},
        {"ctrl-z is the menu's", plain, press("z", Mod::ctrl), ignored},
        {"ctrl-backspace is the menu's", plain, special(Key::backspace, Mod::ctrl), ignored},
        {"ctrl-1 is the menu's", plain, press("1", Mod::ctrl), ignored},
        // 4. Delete, in every form.
        {"backspace trashes", plain, special(Key::backspace), action(Kind::trash)},
        {"forward delete trashes", plain, special(Key::deleteForward), action(Kind::trash)},
        {"a typed DEL trashes", plain, press("\x7f"), action(Kind::trash)},
        {"a typed backspace trashes", plain, press("\b"), action(Kind::trash)},
        {"delete wins over a pending project", pending, special(Key::backspace), action(Kind::trash)},
        // 5. and 6. Return and Space, modifiers or not.
        {"return accepts", plain, special(Key::returnKey), action(Kind::acceptSuggestions)},
        {"shift-return accepts", plain, special(Key::returnKey, Mod::shift), action(Kind::acceptSuggestions)},
        {"space previews", plain, special(Key::space), action(Kind::togglePreview)},
        {"space closes the preview too", preview, special(Key::space), action(Kind::togglePreview)},
        // 7. Escape backs out one level.
        {"escape forgets the pending project", pending, special(Key::escape),
            action(Kind::forgetPendingProject)},
        {"pending before preview", pendingAndPreview, special(Key::escape),
            action(Kind::forgetPendingProject)},
        {"escape closes the preview", preview, special(Key::escape), action(Kind::closePreview)},
        {"escape clears the grid selection", gridSelection, special(Key::escape),
            action(Kind::clearSelection)},
        {"escape with an empty grid selection", gridEmpty, special(Key::escape), ignored},
        {"escape with a selection in the deck", deckSelection, special(Key::escape), ignored},
        {"escape with nothing to back out of", plain, special(Key::escape), ignored},
        // 8. Digits 1 to 9, main row or keypad, also when the slot is empty.
        {"1 presses slot 1", plain, press("1"), action(Kind::pressDigit, 1)},
        {"9 presses slot 9", plain, press("9"), action(Kind::pressDigit, 9)},
        {"keypad 5 presses slot 5", plain, press("5", Mod::keypad), action(Kind::pressDigit, 5)},
        {"alt-2 presses slot 2", plain, press("2", Mod::alt), action(Kind::pressDigit, 2)},
        {"0 is nothing", plain, press("0"), ignored},
        {"shift-1 types !", plain, press("!", Mod::shift), ignored},
        // 9. One letter goes to the model, lower-cased; Alt leaves it to the menus.
        {"s is a letter", plain, press("s"), action(Kind::pressLetter, 0, "s")},
        {"shift-s acts as s", plain, press("S", Mod::shift), action(Kind::pressLetter, 0, "s")},
        {"caps lock s acts as s", plain, press("S", Mod::capsLock), action(Kind::pressLetter, 0, "s")},
        {"accented letters count", pending, press("é"), action(Kind::pressLetter, 0, "é")},
        {"u splits through the model", plain, press("u"), action(Kind::pressLetter, 0, "u")},
        {"alt-s is a menu mnemonic", plain, press("s", Mod::alt), ignored},
        // 10. Anything else.
        {"punctuation", plain, press("-"), ignored},
        {"two characters", plain, press("ab"), ignored},
        {"nothing typed", plain, press(""), ignored},
    };
    // A row lists the state before the press, but decideKey takes the press first.
    for (const auto& c : cases)
        EXPECT_EQ(decideKey(c.press, c.state), c.expected) << c.what;
}

// How a Qt key event reads: Ctrl chords type control characters, Caps Lock shows only in the text.
TEST(KeyMap, ReadsQtKeyEvents)
{
    const struct
    {
        const char* what;
        // The key code settles what the text cannot: Ctrl-A arrives with the text "\x01", yet must
        // read as "a", or as "A" when Shift is held too.
        int key;
        Qt::KeyboardModifiers modifiers;
        // Set against the modifiers, this reveals Caps Lock: "U" without Shift reads as
        // Mod::capsLock, while "U" with Shift reads as Mod::shift alone.
        QString text;
        // Key_Enter with the keypad modifier becomes returnKey and keeps Mod::keypad, so later
        // rules can treat it as Return.
        KeyPress expected;
    } cases[] = {
        {"ctrl-a", Qt::Key_A, Qt::ControlModifier, "\x01", {Key::other, "a", Mod::ctrl}},
        {"ctrl-shift-a", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, "\x01",
            {Key::other, "A", Mod::ctrl | Mod::shift}},
        {"caps lock u", Qt::Key_U, {}, "U", {Key::other, "U", Mod::capsLock}},
        {"shift-u", Qt::Key_U, Qt::ShiftModifier, "U", {Key::other, "U", Mod::shift}},
        {"keypad 7", Qt::Key_7, Qt::KeypadModifier, "7", {Key::other, "7", Mod::keypad}},
        {"backspace", Qt::Key_Backspace, {}, "\b", {Key::backspace, "\b", {}}},
        {"delete", Qt::Key_Delete, {}, "\x7f", {Key::deleteForward, "\x7f", {}}},
        {"enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {Key::returnKey, "\r", Mod::keypad}},
        {"escape", Qt::Key_Escape, {}, "\x1b", {Key::escape, "\x1b", {}}},
        {"space", Qt::Key_Space, {}, " ", {Key::space, " ", {}}},
        {"alt-s", Qt::Key_S, Qt::AltModifier, "s", {Key::other, "s", Mod::alt}},
        {"super-s", Qt::Key_S, Qt::MetaModifier, "s", {Key::other, "s", Mod::meta}},
    };
    // The three parts are compared separately, so a failure shows which of them was misread.
    for (const auto& c : cases) {
        const KeyPress read = KeyPress::fromQt(c.key, c.modifiers, c.text);
        EXPECT_EQ(read.key, c.expected.key) << c.what;
        EXPECT_EQ(read.characters, c.expected.characters) << c.what;
        EXPECT_EQ(read.modifiers, c.expected.modifiers) << c.what;
    }
}
