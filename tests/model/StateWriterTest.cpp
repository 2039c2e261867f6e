#include "model/StateWriter.h"
#include "HookGate.h"
#include "TestSupport.h"

#include <QSemaphore>

#include <gtest/gtest.h>

#include <atomic>

namespace {

AppState stateNumbered(qint64 number)
{
    AppState state;
    state.batchesHandled = number;
    return state;
}

} // namespace

// While one state is being written, the newer ones asked for wait; only the newest of them is
// written next, so the file never goes back to an older state.
TEST(StateWriter, WritesInOrderAndSkipsStatesOvertakenWhileWaiting)
{
    HookGate firstHeld;
    const auto holdFirst = firstHeld.waiter();
    QSemaphore started;
    QList<qint64> written; // only the writer's thread appends, read once it is done
    StateWriter writer([&](const AppState& state) {
        if (written.isEmpty()) {
            started.release();
            holdFirst();
        }
        written.append(*state.batchesHandled);
    });

    writer.save(stateNumbered(1));
    ASSERT_TRUE(started.tryAcquire(1, waitBudget(eventWait))) << "the first state was never written";
    for (qint64 number = 2; number <= 5; ++number)
        writer.save(stateNumbered(number));
    firstHeld.open();
    writer.waitUntilWritten();
    EXPECT_EQ(written, (QList<qint64> {1, 5}));
    EXPECT_EQ(writer.requested(), 5);

    writer.save(stateNumbered(6));
    writer.waitUntilWritten();
    EXPECT_EQ(written.last(), 6);
}

// The real file, many saves in a row, and a writer that goes away with a save still waiting: the
// file holds the last state asked for.
TEST(StateWriter, TheLastStateAskedForIsTheOneOnDisk)
{
    TestEnvironment environment;
    {
        StateWriter writer;
        for (qint64 number = 1; number <= 40; ++number)
            writer.save(stateNumbered(number));
    }
    EXPECT_EQ(AppState::load().batchesHandled, 40);
}
