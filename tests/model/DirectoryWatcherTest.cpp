#include "model/DirectoryWatcher.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

int openDescriptors()
{
    return int(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

struct Counter {
    int calls = 0;
    bool offMainThread = false;

    std::function<void()> callback()
    {
        return [this] {
            ++calls;
            offMainThread
                = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        };
    }

    bool waitForCall(int milliseconds = 2000)
    {
        return QTest::qWaitFor([this] { return calls > 0; }, milliseconds);
    }

    // Lets the events of the last change arrive, then starts counting afresh.
    void settle()
    {
        QTest::qWait(50);
        calls = 0;
    }
};

} // namespace

TEST(DirectoryWatcher, ReportsChangesToTheFolderOnTheMainThread)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    writeFile(folder + "/report.pdf", "draft");
    writeFile(folder + "/old name.txt");
    writeFile(folder + "/doomed.txt");
    writeFile(folder + "/Subfolder/inside.txt");

    Counter counter;
    const auto watcher = DirectoryWatcher::create(folder, counter.callback());
    ASSERT_TRUE(watcher);

    const struct {
        const char* change;
        std::function<void()> make;
        bool noticed;
    } cases[] = {
        {"create", [&] { writeFile(folder + "/new.txt", "x"); }, true},
        {"rename", [&] { QFile::rename(folder + "/old name.txt", folder + "/new name.txt"); }, true},
        {"delete", [&] { QFile::remove(folder + "/doomed.txt"); }, true},
        {"attribute change", [&] { QFile::setPermissions(folder + "/report.pdf", QFile::ReadOwner); }, true},
        {"a write that finishes", [&] { writeFile(folder + "/new.txt", "longer"); }, true},
        {"a change inside a subfolder", [&] { writeFile(folder + "/Subfolder/more.txt", "x"); }, false},
    };
    for (const auto& c : cases) {
        counter.settle();
        c.make();
        EXPECT_EQ(counter.waitForCall(c.noticed ? 2000 : 300), c.noticed) << c.change;
    }
    EXPECT_FALSE(counter.offMainThread);
}

TEST(DirectoryWatcher, ReportsTheFolderItselfGoingAway)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Downloads";
    QDir().mkpath(folder);
    Counter counter;
    const auto watcher = DirectoryWatcher::create(folder, counter.callback());
    ASSERT_TRUE(watcher);

    ASSERT_TRUE(QDir().rename(folder, dir.path() + "/Renamed"));
    EXPECT_TRUE(counter.waitForCall()) << "rename";
    counter.settle();
    ASSERT_TRUE(QDir(dir.path() + "/Renamed").removeRecursively());
    EXPECT_TRUE(counter.waitForCall()) << "delete";
}

TEST(DirectoryWatcher, StopsAndClosesItsDescriptorWhenDropped)
{
    QTemporaryDir dir;
    const int descriptorsBefore = openDescriptors();
    Counter counter;
    auto watcher = DirectoryWatcher::create(dir.path(), counter.callback());
    ASSERT_TRUE(watcher);
    EXPECT_GT(openDescriptors(), descriptorsBefore);

    watcher.reset();
    writeFile(dir.path() + "/after.txt");
    EXPECT_FALSE(counter.waitForCall(300));
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(DirectoryWatcher, GivesNoWatcherForWhatCannotBeWatched)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/file.txt");
    EXPECT_FALSE(DirectoryWatcher::create(dir.path() + "/missing", [] {}));
    EXPECT_FALSE(DirectoryWatcher::create(dir.path() + "/file.txt", [] {}));
}
