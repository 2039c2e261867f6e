#pragma once

#include <QObject>

class QKeyEvent;

// Makes a held key's repeats known as repeats before any view sees them.
//
// An X server without detectable auto-repeat sends each repeat of a held key as a release and a
// press of that key with one timestamp. Qt flags the pair as a repeat only when the press is
// already queued as it reads the release; on a busy machine it often is not, and the repeat
// arrives as a fresh press. Here a press counts as a repeat when the event just before it was the
// release of the same physical key at the same millisecond, after the key had been down for at
// least one: a key really let go and pressed again takes longer, and a key pressed in between
// starts anew. Such a press reaches its window flagged as a repeat; everything else passes as it
// came.
//
// Installed on the application, it looks at the key events that reach a window. Events that carry
// no native key code (made by a program, not read from the keyboard) are left alone.
class KeyRepeatFilter final : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    // Notes the event; true when it is a press that repeats the key held.
    bool repeatsHeldKey(const QKeyEvent& event);

    struct Last {
        bool isRelease = false;
        quint32 key = 0;
        quint64 time = 0;
    };
    Last m_last;
    // When the key the last release let go had been pressed (or last repeated).
    quint64 m_pressedAt = 0;
};
