#pragma once

#include "TestSupport.h"

#include <QSemaphore>

#include <functional>
#include <memory>

// Where a worker's hook waits until the test lets it through (`open`), one pass per opening. A
// test that fails before it opens the gate would leave the worker, and whatever waits for the
// worker, waiting for good: so the gate opens for everyone when it goes, and a worker waits at most
// the budget of an event. The hook calls waiter(), which keeps what it waits on, so a hook still
// installed after the test is harmless.
class HookGate
{
public:
    HookGate() = default;
    HookGate(const HookGate&) = delete;
    HookGate& operator=(const HookGate&) = delete;
    ~HookGate() { m_semaphore->release(1 << 20); }

    std::function<void()> waiter() const
    {
        return [semaphore = m_semaphore] { semaphore->tryAcquire(1, waitBudget(eventWait)); };
    }

    void open() { m_semaphore->release(); }

private:
    std::shared_ptr<QSemaphore> m_semaphore = std::make_shared<QSemaphore>();
};
