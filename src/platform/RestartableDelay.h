#pragma once

#include <QTimer>

#include <chrono>
#include <functional>

// Runs an action once after a delay; restarting replaces the run still pending. Tests put in one
// they fire by hand instead of waiting.
class RestartableDelay
{
public:
    virtual ~RestartableDelay() = default;
    virtual void restart(std::chrono::milliseconds delay, std::function<void()> action) = 0;
};

// On the event loop of the thread that makes it.
class TimerDelay final : public RestartableDelay
{
public:
    TimerDelay();
    void restart(std::chrono::milliseconds delay, std::function<void()> action) override;

private:
    QTimer m_timer;
    std::function<void()> m_action;
};
