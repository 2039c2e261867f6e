/*
 * Checks the contract of inBackground as a coroutine sees it: the work runs on another thread, the
 * coroutine resumes on the thread that awaited it, and results and exceptions come back through
 * co_await. awaitTask drives each coroutine to its end from plain test code.
 */
#include "platform/Background.h"
#include "TestSupport.h"
#include "model/FileOpsError.h"

#include <QThread>

#include <gtest/gtest.h>

TEST(Background, RunsOffTheCallingThreadAndResumesOnIt)
{
    QThread* caller = QThread::currentThread();
    QThread* worker = nullptr;
    QThread* resumed = nullptr;
    const int value = awaitTask([&]() -> QCoro::Task<int> {
        const int result = co_await inBackground([&] {
            worker = QThread::currentThread();
            return 42;
        });
        // Taken after the co_await, so it records where the coroutine went on, not where the work
        // ran.
        resumed = QThread::currentThread();
        co_return result;
    }());
    EXPECT_EQ(value, 42);
    EXPECT_NE(worker, caller);
    EXPECT_EQ(resumed, caller);
}

TEST(Background, RethrowsFailuresWithTheirType)
{
    const auto run = []() -> QCoro::Task<> {
        co_await inBackground([] { throw FileOpsError::missing("/tmp/report.pdf"); });
    };
    try {
        awaitTask(run());
        FAIL() << "no error";
    } catch (const FileOpsError& error) {
        EXPECT_EQ(error, FileOpsError::missing("/tmp/report.pdf"));
    }
}

namespace {

QCoro::Task<qsizetype> sizeInBackground(QString text)
{
    // A named callable that owns a copy of the string, so its memory has to stay valid until the
    // work is done.
    const auto count = [text] { return text.size(); };
    co_return co_await inBackground(count);
}

} // namespace

TEST(Background, WorkMayCarryValuesThatOwnMemory)
{
    const QString text = QString::number(1234567).repeated(20);
    // Seven digits repeated 20 times make 140 characters.
    EXPECT_EQ(awaitTask(sizeInBackground(text)), 140);
    EXPECT_EQ(text, QString::number(1234567).repeated(20));
}
