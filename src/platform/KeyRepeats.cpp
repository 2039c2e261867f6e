/*
 * Watches key events on their way to windows and replaces a press that follows its own key's
 * release at the same timestamp with a copy flagged as auto-repeat.
 */
#include "platform/KeyRepeats.h"

#include <QCoreApplication>
#include <QKeyEvent>

bool KeyRepeatFilter::eventFilter(QObject* receiver, QEvent* event)
{
    const QEvent::Type type = event->type();
    if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) || !receiver->isWindowType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->nativeScanCode() == 0 || !repeatsHeldKey(*key) || key->isAutoRepeat())
        return false;
    QKeyEvent repeat(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
        key->nativeModifiers(), key->text(), true, quint16(key->count()), key->device());
    repeat.setTimestamp(key->timestamp());
    // The copy passes through this filter again; its repeat flag lets it go on to the window.
    QCoreApplication::sendEvent(receiver, &repeat);
    key->setAccepted(repeat.isAccepted());
    return true;
}

bool KeyRepeatFilter::repeatsHeldKey(const QKeyEvent& event)
{
    const Last last = m_last;
    m_last = {event.type() == QEvent::KeyRelease, event.nativeScanCode(), event.timestamp()};
    if (m_last.isRelease)
        return false;
    // Pressed at 500, released and pressed at 530: a repeat.
    const bool repeats = event.isAutoRepeat()
        || (last.isRelease && last.key == m_last.key && last.time == m_last.time && m_pressedAt != m_last.time);
    m_pressedAt = m_last.time;
    return repeats;
}
