#include "model/StateWriter.h"

#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

#include <optional>

struct StateWriter::Queue
{
    QMutex mutex;
    QWaitCondition drained;
    std::optional<AppState> waiting;
    bool writing = false;
    Write write;
    // One thread: two writes of the same file never overlap, and they happen in order. Last, so
    // that it is destroyed first, waiting for its thread.
    QThreadPool thread;

    void drain()
    {
        for (;;) {
            std::optional<AppState> next;
            {
                const QMutexLocker lock(&mutex);
                if (!waiting) {
                    writing = false;
                    drained.wakeAll();
                    return;
                }
                next.swap(waiting);
            }
            write(*next);
        }
    }
};

StateWriter::StateWriter(Write write)
    : m_queue(std::make_unique<Queue>())
{
    m_queue->write = write ? std::move(write) : Write([](const AppState& state) { state.save(); });
    m_queue->thread.setMaxThreadCount(1);
    m_queue->thread.setObjectName(QStringLiteral("state writer"));
}

StateWriter::~StateWriter()
{
    waitUntilWritten();
}

void StateWriter::save(const AppState& state)
{
    ++m_requested;
    const QMutexLocker lock(&m_queue->mutex);
    m_queue->waiting = state;
    if (m_queue->writing)
        return;
    m_queue->writing = true;
    // The thread is the queue's own, and the queue outlives it.
    m_queue->thread.start([queue = m_queue.get()] { queue->drain(); });
}

void StateWriter::waitUntilWritten()
{
    QMutexLocker lock(&m_queue->mutex);
    while (m_queue->writing)
        m_queue->drained.wait(&m_queue->mutex);
}
