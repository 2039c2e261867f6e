#pragma once

#include <QMutex>
#include <QString>
#include <QThreadPool>
#include <QWaitCondition>

#include <functional>
#include <memory>
#include <optional>

// Writes values of one file on a thread of its own, one write after another and in order. A value
// asked for while another is being written waits; a newer one takes its place, so the file ends
// as the last value asked for without writing every one before it.
template<typename Value>
class LatestWriter
{
public:
    using Write = std::function<void(const Value&)>;

    LatestWriter(Write write, const QString& name)
        : m_queue(std::make_unique<Queue>())
    {
        m_queue->write = std::move(write);
        m_queue->thread.setMaxThreadCount(1);
        m_queue->thread.setObjectName(name);
    }
    ~LatestWriter() { waitUntilWritten(); }
    LatestWriter(const LatestWriter&) = delete;
    LatestWriter& operator=(const LatestWriter&) = delete;

    // Returns at once; the value is written soon after.
    void save(const Value& value)
    {
        ++m_requested;
        const QMutexLocker lock(&m_queue->mutex);
        m_queue->waiting = value;
        if (m_queue->writing)
            return;
        m_queue->writing = true;
        // The thread is the queue's own, and the queue outlives it.
        m_queue->thread.start([queue = m_queue.get()] { queue->drain(); });
    }

    // Blocks until every value asked for is written.
    void waitUntilWritten()
    {
        QMutexLocker lock(&m_queue->mutex);
        while (m_queue->writing)
            m_queue->drained.wait(&m_queue->mutex);
    }

    // How many saves were asked for, written or not.
    int requested() const { return m_requested; }

private:
    struct Queue
    {
        QMutex mutex;
        QWaitCondition drained;
        std::optional<Value> waiting;
        bool writing = false;
        Write write;
        // Last, so that it is destroyed first, waiting for its thread.
        QThreadPool thread;

        void drain()
        {
            for (;;) {
                std::optional<Value> next;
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

    std::unique_ptr<Queue> m_queue;
    int m_requested = 0;
};
