#pragma once

#include "model/AppState.h"

#include <functional>
#include <memory>

// Writes the state file on a thread of its own, so that no save waits for the disk on the main
// thread. Saves are written one at a time in the order they were asked for; a newer state that
// arrives while an older one still waits replaces it, so the file never goes back to an earlier
// state. Destroying the writer waits until the last state asked for is on disk.
class StateWriter
{
public:
    using Write = std::function<void(const AppState&)>;

    // `write` stands in for AppState::save, for tests that count or hold writes.
    explicit StateWriter(Write write = {});
    ~StateWriter();
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    // Returns at once; the state is written soon after.
    void save(const AppState& state);
    // Blocks until every state asked for is written.
    void waitUntilWritten();
    // How many saves were asked for, written or not.
    int requested() const { return m_requested; }

private:
    struct Queue;
    std::unique_ptr<Queue> m_queue;
    int m_requested = 0;
};
