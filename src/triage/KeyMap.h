#pragma once

#include <QFlags>
#include <QString>

// One key press as the sorting screen's key map reads it: which special key it is, the text it
// typed and the modifiers held. Ctrl plays the part the command key plays elsewhere.
struct KeyPress
{
    enum class Key {
        other,
        backspace, // the delete key left of the cursor
        deleteForward,
        returnKey,
        space,
        escape,
    };

    enum class Modifier {
        ctrl = 0x1,
        shift = 0x2,
        alt = 0x4,
        meta = 0x8,
        capsLock = 0x10,
        keypad = 0x20,
    };
    Q_DECLARE_FLAGS(Modifiers, Modifier)

    Key key = Key::other;
    QString characters;
    Modifiers modifiers;

    friend bool operator==(const KeyPress&, const KeyPress&) = default;

    // From a Qt key event (its key, modifiers and text). Control chords type control characters
    // here, so their letter is taken from the key; Caps Lock shows only as an upper-case letter
    // typed without Shift.
    static KeyPress fromQt(int key, Qt::KeyboardModifiers modifiers, const QString& text);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(KeyPress::Modifiers)

// What the key map looks at besides the key.
struct KeyState
{
    bool hasScanError = false;
    bool hasConflict = false;
    bool editorOpen = false; // the project editor sheet is up
    bool cardOpen = false; // a card's contents are open and the card is still queued
    bool previewOpen = false;
    bool projectPending = false;
    bool isGrid = false;
    bool hasSelection = false;
};

// What a key press does. Every action but `ignore` consumes the key, except a letter, which is
// consumed only when the sorting model finds a use for it.
struct KeyAction
{
    enum class Kind {
        ignore,
        closePreview,
        closeCard,
        splitOpenCard,
        selectAll,
        trash,
        acceptSuggestions,
        togglePreview,
        forgetPendingProject,
        clearSelection,
        pressDigit,
        pressLetter,
    };

    Kind kind = Kind::ignore;
    int digit = 0; // for pressDigit, 1 to 9
    QString letter; // for pressLetter, one lower-case letter

    friend bool operator==(const KeyAction&, const KeyAction&) = default;
};

// The sorting screen's key map: the first rule that applies decides.
KeyAction decideKey(const KeyPress& press, const KeyState& state);
