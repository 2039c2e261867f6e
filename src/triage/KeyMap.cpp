/*
 * Turns a Qt key event into a KeyPress and decides from it and the screen's state what the key
 * does. Nothing here acts or keeps state, so the same press can be asked about first and carried
 * out later. The order of the tests in decideKey is the order of precedence.
 */
#include "triage/KeyMap.h"

namespace {

using Kind = KeyAction::Kind;
using Modifier = KeyPress::Modifier;

KeyAction act(Kind kind)
{
    return {kind, 0, {}};
}

bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

KeyPress KeyPress::fromQt(int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    KeyPress press;
    switch (key) {
    case Qt::Key_Backspace:
        press.key = Key::backspace;
        break;
    case Qt::Key_Delete:
        press.key = Key::deleteForward;
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        press.key = Key::returnKey;
        break;
    case Qt::Key_Space:
        press.key = Key::space;
        break;
    case Qt::Key_Escape:
        press.key = Key::escape;
        break;
    default:
        break;
    }
    if (modifiers & Qt::ControlModifier)
        press.modifiers |= Modifier::ctrl;
    if (modifiers & Qt::ShiftModifier)
        press.modifiers |= Modifier::shift;
    if (modifiers & Qt::AltModifier)
        press.modifiers |= Modifier::alt;
    if (modifiers & Qt::MetaModifier)
        press.modifiers |= Modifier::meta;
    if (modifiers & Qt::KeypadModifier)
        press.modifiers |= Modifier::keypad;

    press.characters = text;
    // Ctrl+A arrives with the text "\x01" or none, and becomes "a" here, or "A" with Shift. Other
    // text typed with Ctrl is kept as it came.
    const bool controlCharacter = text.size() == 1 && text[0].unicode() < 0x20;
    if ((modifiers & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z
        && (text.isEmpty() || controlCharacter)) {
        const QChar letter(u'a' + (key - Qt::Key_A));
        press.characters = (modifiers & Qt::ShiftModifier) ? letter.toUpper() : letter;
    }
    if (press.characters.size() == 1 && press.characters[0].isLetter() && press.characters[0].isUpper()
        && !(modifiers & Qt::ShiftModifier))
        press.modifiers |= Modifier::capsLock;
    return press;
}

KeyAction decideKey(const KeyPress& press, const KeyState& state)
{
    // These sheets and the error view take the keyboard, so no sorting key may reach the cards
    // behind them.
    if (state.hasScanError || state.hasConflict || state.editorOpen)
        return {};

    const QString lowered = press.characters.toLower();
    if (state.cardOpen) {
        if (press.key == KeyPress::Key::escape)
            return act(state.previewOpen ? Kind::closePreview : Kind::closeCard);
        // Modifiers must be empty, so Shift+U does not split the card.
        if (press.modifiers == KeyPress::Modifiers() && lowered == QLatin1String("u"))
            return act(Kind::splitOpenCard);
        return {};
    }

    // Alt marks a menu's mnemonic or chord on this desktop, so letters held with it go on to
    // the menus (Ctrl+Alt+A is Deselect All).
    const bool alt = press.modifiers.testFlag(Modifier::alt);
    // Ctrl chords end here, before the plain keys below: Ctrl+Backspace trashes nothing.
    if (press.modifiers.testFlag(Modifier::ctrl)) {
        if (lowered == QLatin1String("a") && !alt)
            return act(Kind::selectAll);
        return {};
    }
    if (press.key == KeyPress::Key::backspace || press.key == KeyPress::Key::deleteForward
        || press.characters == QStringLiteral("\x7f") || press.characters == QStringLiteral("\b"))
        return act(Kind::trash);
    if (press.key == KeyPress::Key::returnKey)
        return act(Kind::acceptSuggestions);
    if (press.key == KeyPress::Key::space)
        return act(Kind::togglePreview);
    if (press.key == KeyPress::Key::escape) {
        // One Escape undoes one layer: the waiting project first, then the preview, then the
        // grid's selection. With all three present it takes three presses.
        if (state.projectPending)
            return act(Kind::forgetPendingProject);
        if (state.previewOpen)
            return act(Kind::closePreview);
        if (state.isGrid && state.hasSelection)
            return act(Kind::clearSelection);
        return {};
    }
    // A text may hold several digits: "7" presses slot 7, while "0" and "12" fall outside the
    // range and are ignored.
    if (isDigits(lowered)) {
        bool ok = false;
        const int digit = lowered.toInt(&ok);
        if (ok && digit >= 1 && digit <= 9)
            return {Kind::pressDigit, digit, {}};
        return {};
    }
    // The letter goes on in lower case, so Shift and Caps Lock make no difference to it.
    if (lowered.size() == 1 && lowered[0].isLetter() && !alt)
        return {Kind::pressLetter, 0, lowered};
    return {};
}
