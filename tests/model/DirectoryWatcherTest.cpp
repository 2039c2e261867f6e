/*
 * Checks the folder watcher against real temporary folders. A Counter hands its callback to a
 * watcher, a test changes something on disk, and the Counter gathers what is reported until the
 * test judges it. Since reports come in later, each check waits first, and a marker folder made
 * after a change acts as a fence, so that even the absence of a report can be tested. The last two
 * tests cover the end of a watcher's life, through the process's open descriptors, and paths that
 * give no watcher at all.
 */
#include "model/DirectoryWatcher.h"
#include "TestSupport.h"
#include "platform/NativePath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Counts the entries of /proc/self/fd, one for each open descriptor. Reading the folder opens one
// more, which is in every count alike, so only the difference between two calls means anything.
// QDir::System is needed for links whose target is no real path, such as those of sockets and
// pipes.
int openDescriptors()
{
    return int(
        QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

struct Counter
{
    int calls = 0;
    bool offMainThread = false;
    QSet<QByteArray> names;
    bool needsRescan = false;

    // The lambda keeps a pointer to this Counter, which must therefore stay in place and outlive
    // the watcher; the tests declare it first so that it is destroyed last. Reports add up: {a}
    // followed by {b} leaves both names and calls at 2.
    std::function<void(const DirectoryChanges&)> callback()
    {
        return [this](const DirectoryChanges& changes) {
            ++calls;
            names.unite(QSet<QByteArray>(changes.names.cbegin(), changes.names.cend()));
            needsRescan = needsRescan || changes.needsRescan;
            // Stays true once set, and clear() leaves it alone, so one check at the end of a test
            // covers every report before it.
            offMainThread
                = offMainThread || QThread::currentThread() != QCoreApplication::instance()->thread();
        };
    }

    // Returns at once if a call was counted since the last clear(), so clear() has to come before
    // the change that is waited for.
    bool waitForCall()
    {
        return waitUntil([this] { return calls > 0; });
    }

    // Waits for the report of a folder made after the last change: the events come in order, so
    // every report of that change has come too. The marker's name is left out.
    bool waitForMarker(const QString& folder)
    {
        // A fresh number each time ("marker 1", then "marker 2"): making a folder that is already
        // there would change nothing and bring no report.
        const QByteArray marker = "marker " + QByteArray::number(++markers);
        QDir().mkdir(folder + "/" + QString::fromUtf8(marker));
        const bool reported = waitUntil([&] { return names.contains(marker); });
        names.remove(marker);
        return reported;
    }

    // Leaves the marker number as it is; starting again at 1 would reuse a folder that exists.
    void clear()
    {
        calls = 0;
        names.clear();
        needsRescan = false;
    }

    int markers = 0;
};

} // namespace

TEST(DirectoryWatcher, ReportsChangesToTheFolderOnTheMainThread)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    // Made before the watcher, so their creation is not among the reports.
    writeFile(folder + "/report.pdf", "draft");
    writeFile(folder + "/old name.txt");
    writeFile(folder + "/doomed.txt");
    writeFile(folder + "/Subfolder/inside.txt");

    Counter counter;
    const auto watcher = DirectoryWatcher::create(folder, counter.callback());
    ASSERT_TRUE(watcher);

    // A name that is not UTF-8 comes as its bytes.
    const QByteArray latin1Name("caf\xe9.txt");
    // The cases share one folder and run in order: the fifth writes again to the new.txt that the
    // first created.
    const struct
    {
        const char* change;
        std::function<void()> make;
        QSet<QByteArray> names; // none: not noticed
    } cases[] = {
        {"create", [&] { writeFile(folder + "/new.txt", "x"); }, {"new.txt"}},
        {"rename", [&] { QFile::rename(folder + "/old name.txt", folder + "/new name.txt"); },
            {"old name.txt", "new name.txt"}},
        {"delete", [&] { QFile::remove(folder + "/doomed.txt"); }, {"doomed.txt"}},
        {"attribute change", [&] { QFile::setPermissions(folder + "/report.pdf", QFile::ReadOwner); },
            {"report.pdf"}},
        {"a write that finishes", [&] { writeFile(folder + "/new.txt", "longer"); }, {"new.txt"}},
        {"a name in another encoding",
            [&] { writeFile(pathFromNative(nativePath(folder) + '/' + latin1Name), "x"); }, {latin1Name}},
        {"a change inside a subfolder", [&] { writeFile(folder + "/Subfolder/more.txt", "x"); }, {}},
    };
    for (const auto& c : cases) {
        counter.clear();
        c.make();
        // Without the marker's report the set of names may be incomplete, and the empty set
        // expected for the subfolder case would prove nothing.
        ASSERT_TRUE(counter.waitForMarker(folder)) << c.change;
        EXPECT_EQ(counter.names, c.names) << c.change;
        EXPECT_FALSE(counter.needsRescan) << c.change;
    }
    EXPECT_FALSE(counter.offMainThread);
}

TEST(DirectoryWatcher, AsksForAWholeScanWhenTheFolderItselfChanges)
{
    QTemporaryDir dir;
    // A folder below the temporary one, so that it can itself be renamed and deleted.
    const QString folder = dir.path() + "/Downloads";
    QDir().mkpath(folder);
    Counter counter;
    const auto watcher = DirectoryWatcher::create(folder, counter.callback());
    ASSERT_TRUE(watcher);

    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(counter.waitForCall()) << "its permissions";
    EXPECT_TRUE(counter.needsRescan) << "its permissions";
    EXPECT_TRUE(counter.names.isEmpty());
    // The owner's write permission comes back because the marker has to be made inside. Waiting
    // for it also lets this change's own report arrive before clear(), or it could pass for the
    // report of the rename.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_TRUE(counter.waitForMarker(folder));
    counter.clear();
    ASSERT_TRUE(QDir().rename(folder, dir.path() + "/Renamed"));
    EXPECT_TRUE(counter.waitForCall()) << "rename";
    EXPECT_TRUE(counter.needsRescan) << "rename";
    // The marker is made under the new name: the watcher still follows the folder after its path
    // has changed.
    ASSERT_TRUE(counter.waitForMarker(dir.path() + "/Renamed"));
    counter.clear();
    ASSERT_TRUE(QDir(dir.path() + "/Renamed").removeRecursively());
    EXPECT_TRUE(counter.waitForCall()) << "delete";
    EXPECT_TRUE(counter.needsRescan) << "delete";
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
    // Back to exactly the count from before, so dropping the watcher leaves no descriptor open.
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
    // A watcher made afterwards hears of the file, so any report of it has come by then.
    Counter later;
    const auto laterWatcher = DirectoryWatcher::create(dir.path(), later.callback());
    ASSERT_TRUE(laterWatcher);
    writeFile(dir.path() + "/after.txt");
    ASSERT_TRUE(later.waitForCall());
    EXPECT_EQ(counter.calls, 0);
}

TEST(DirectoryWatcher, GivesNoWatcherForWhatCannotBeWatched)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/file.txt");
    EXPECT_FALSE(DirectoryWatcher::create(dir.path() + "/missing", [](const DirectoryChanges&) {}));
    EXPECT_FALSE(DirectoryWatcher::create(dir.path() + "/file.txt", [](const DirectoryChanges&) {}));
}
