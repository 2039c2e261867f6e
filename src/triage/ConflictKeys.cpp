/*
 * Sorts a key press into passed on, swallowed or an answer, testing the key before the timing so
 * that other keys are never held back.
 */
#include "triage/ConflictKeys.h"

ConflictKey decideConflictKey(const KeyPress& press, const ConflictKeyState& state)
{
    using Modifier = KeyPress::Modifier;
    const bool chord = press.modifiers.testAnyFlags(Modifier::ctrl | Modifier::alt | Modifier::meta);
    if (chord || (press.key != KeyPress::Key::escape && press.key != KeyPress::Key::returnKey))
        return ConflictKey::pass;
    // At 499 ms the key is swallowed; at 500 it answers.
    if (state.isAutoRepeat || !state.shownFor || *state.shownFor < conflictKeyDelay)
        return ConflictKey::swallow;
    return press.key == KeyPress::Key::escape ? ConflictKey::skip : ConflictKey::replace;
}
