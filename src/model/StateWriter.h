#pragma once

#include "model/AppState.h"
#include "model/LatestWriter.h"

// Writes the state file on a thread of its own, so that no save waits for the disk on the main
// thread. Saves are written one at a time in the order they were asked for; a newer state that
// arrives while an older one still waits replaces it, so the file never goes back to an earlier
// state. Destroying the writer waits until the last state asked for is on disk.
class StateWriter : public LatestWriter<AppState>
{
public:
    // `write` stands in for AppState::save, for tests that count or hold writes.
    explicit StateWriter(Write write = {})
        : LatestWriter(write ? std::move(write) : Write([](const AppState& state) { state.save(); }),
              QStringLiteral("state writer"))
    { }
};
