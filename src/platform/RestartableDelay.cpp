/*
 * A single-shot timer holds one pending action; a restart replaces the action and begins the full
 * delay again.
 */
#include "platform/RestartableDelay.h"

TimerDelay::TimerDelay()
{
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_action)
            m_action();
    });
}

void TimerDelay::restart(std::chrono::milliseconds delay, std::function<void()> action)
{
    m_action = std::move(action);
    m_timer.start(delay);
}
