#include "app/Inbox.h"
#include "FullDisk.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "platform/NativePath.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace {

// One source over a real temporary folder; every inbox looks at the application model's sorting
// model of it. Rescans run when the test asks.
class InboxTest : public ::testing::Test
{
protected:
    InboxTest()
    {
        QDir().mkpath(folder());
        Preferences::shared().setValue("batchDownloads", "off");
        Preferences::shared().setValue("groupRelatedFiles", false);
    }
    ~InboxTest() override
    {
        Preferences::shared().remove("batchDownloads");
        Preferences::shared().remove("groupRelatedFiles");
    }

    QString folder() const { return m_dir.path() + "/Downloads"; }
    QString path(const QString& name) const { return folder() + "/" + name; }
    void write(const QString& name) { writeFile(path(name), name.toUtf8()); }

    // The application model, made after the files already there (so they count as seen).
    AppModel& makeApp()
    {
        EXPECT_TRUE(waitForFileClockTick());
        AppState state;
        state.onboarded = true;
        state.sources = {{m_sourceID, "Downloads", folder(), "folder"}};
        state.lastSeen = QMap<QString, QDateTime> {};
        m_app = std::make_unique<AppModel>(state);
        rescan();
        return *m_app;
    }
    TriageModel& model() { return *m_app->sources().triageModel(m_sourceID); }
    void rescan()
    {
        awaitTask(model().rescan(false));
        settle(m_app->inbox());
    }
    static void settle(const Inbox& inbox)
    {
        ASSERT_TRUE(waitUntil([&] { return inbox.isSettled(); }));
    }
    static QStringList newNames(const Inbox& inbox)
    {
        QStringList names;
        for (const auto& [source, cards] : inbox.arrivals()) {
            for (const FileItem& card : cards)
                names.append(card.displayName());
        }
        names.sort();
        return names;
    }
    void markSeen()
    {
        EXPECT_TRUE(waitForFileClockTick());
        m_app->sources().markSeen(m_sourceID);
        settle(m_app->inbox());
    }

    TestEnvironment m_environment;
    QTemporaryDir m_dir;
    QUuid m_sourceID = QUuid::createUuid();
    std::unique_ptr<AppModel> m_app;
};

TEST_F(InboxTest, OnlyFilesThatWereNotThereWhenLastSeenAreNew)
{
    for (const char* name : {"chmod.pdf", "xattr.pdf", "touch.pdf", "rename.pdf", "leaves.pdf"})
        write(name);
    const Inbox& inbox = makeApp().inbox();
    EXPECT_EQ(inbox.count(), 0);

    EXPECT_TRUE(waitForFileClockTick());
    write("arrived.pdf");
    ASSERT_EQ(::chmod(nativePath(path("chmod.pdf")).constData(), 0600), 0);
    // Not every file system takes user attributes; the mode and times change the same date.
    ::setxattr(nativePath(path("xattr.pdf")).constData(), "user.note", "x", 1, 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, nativePath(path("touch.pdf")).constData(), nullptr, 0), 0);
    ASSERT_TRUE(QFile::rename(path("rename.pdf"), path("renamed.pdf")));
    ASSERT_TRUE(QFile::remove(path("leaves.pdf")));
    rescan();
    EXPECT_EQ(newNames(inbox), (QStringList {"arrived.pdf"}));
    EXPECT_EQ(inbox.count(), 1);
    ASSERT_EQ(inbox.arrivals().size(), 1);
    EXPECT_EQ(inbox.arrivals()[0].first.id, m_sourceID);

    // Looked at, the arrival is old, whatever happens to its dates later; a removed new file
    // drops out of the count.
    markSeen();
    EXPECT_EQ(inbox.count(), 0);
    ASSERT_EQ(::chmod(nativePath(path("arrived.pdf")).constData(), 0600), 0);
    write("second.pdf");
    write("third.pdf");
    rescan();
    EXPECT_EQ(newNames(inbox), (QStringList {"second.pdf", "third.pdf"}));
    EXPECT_EQ(inbox.count(), 2);
    ASSERT_TRUE(QFile::remove(path("third.pdf")));
    rescan();
    EXPECT_EQ(newNames(inbox), (QStringList {"second.pdf"}));
}

TEST_F(InboxTest, WhatWasSeenHoldsAcrossARestart)
{
    write("old.pdf");
    AppModel& app = makeApp();
    const QString seenFile = m_dir.path() + "/home/seen.json";
    {
        Inbox first(app, seenFile);
        settle(first);
        EXPECT_TRUE(waitForFileClockTick());
        write("seen.pdf");
        rescan();
        settle(first);
        EXPECT_EQ(newNames(first), (QStringList {"seen.pdf"}));
        markSeen();
        settle(first);
        EXPECT_EQ(first.count(), 0);
    }
    ASSERT_TRUE(QFile::exists(seenFile));

    // While the program is away an old file changes mode and a new one arrives.
    ASSERT_EQ(::chmod(nativePath(path("seen.pdf")).constData(), 0600), 0);
    ASSERT_EQ(::chmod(nativePath(path("old.pdf")).constData(), 0600), 0);
    write("while away.pdf");
    rescan();
    Inbox second(app, seenFile);
    settle(second);
    EXPECT_EQ(newNames(second), (QStringList {"while away.pdf"}));

    // A record made at another last-seen date is not trusted: the dates decide instead.
    EXPECT_TRUE(waitForFileClockTick());
    app.sources().markSeen(m_sourceID);
    Inbox stale(app, m_dir.path() + "/elsewhere/seen.json");
    settle(stale);
    EXPECT_EQ(stale.count(), 0);
}

// A run stopped after its last save of the seen file was written and synced, before it took the
// file's name: that save is used at the next start, and the person is told.
TEST_F(InboxTest, ASaveOfTheSeenFileCutShortIsUsedWhenWhole)
{
    write("seen.pdf");
    AppModel& app = makeApp();
    const QString seenFile = m_dir.path() + "/home/seen.json";
    {
        Inbox first(app, seenFile);
        settle(first);
        markSeen();
        settle(first);
    }
    ASSERT_TRUE(QFile::rename(seenFile, seenFile + ".saving"));
    writeFile(seenFile, "{}");
    QFile saving(seenFile + ".saving");
    ASSERT_TRUE(saving.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        saving.setFileTime(QFileInfo(seenFile).lastModified().addSecs(5), QFileDevice::FileModificationTime));
    saving.close();
    // Only the record tells that this file was there: by its date it has just arrived.
    ASSERT_EQ(::chmod(nativePath(path("seen.pdf")).constData(), 0600), 0);
    rescan();

    Inbox second(app, seenFile);
    settle(second);
    EXPECT_EQ(second.count(), 0);
    EXPECT_FALSE(QFile::exists(seenFile + ".saving"));
    ASSERT_TRUE(app.homeProblem());
    EXPECT_EQ(
        *app.homeProblem(), "Varnholt stopped while saving seen.json; the save was complete and is used.");
}

// The panel asks for the first few new cards only: they are those of the whole list, in deck
// order, and the count of new cards is kept as cards leave.
TEST_F(InboxTest, TheFirstNewCardsAreThoseOfTheWholeListInDeckOrder)
{
    for (int index = 0; index < 30; ++index)
        write(QStringLiteral("seen %1.pdf").arg(index));
    const Inbox& inbox = makeApp().inbox();
    EXPECT_TRUE(waitForFileClockTick());
    for (int index = 0; index < 6; ++index)
        write(QStringLiteral("new %1.pdf").arg(index));
    rescan();
    const auto names = [](const QList<FileItem>& cards) {
        QStringList names;
        for (const FileItem& card : cards)
            names.append(card.displayName());
        return names;
    };
    const QList<FileItem> all = inbox.newCards(m_sourceID);
    ASSERT_EQ(all.size(), 6);
    EXPECT_EQ(names(inbox.newCards(m_sourceID, 5)), names(all.mid(0, 5)));
    EXPECT_EQ(names(inbox.arrivals(2).value(0).second), names(all.mid(0, 2)));
    EXPECT_EQ(inbox.newCardCount(m_sourceID), 6);
    EXPECT_EQ(inbox.count(), 6);

    ASSERT_TRUE(QFile::remove(path(all[0].displayName())));
    ASSERT_TRUE(QFile::remove(path(all[3].displayName())));
    rescan();
    EXPECT_EQ(names(inbox.newCards(m_sourceID, 5)), names({all[1], all[2], all[4], all[5]}));
    EXPECT_EQ(inbox.newCardCount(m_sourceID), 4);
    EXPECT_EQ(inbox.count(), 4);
}

// A new file makes its card new, and the card counts every file it carries until it goes.
TEST_F(InboxTest, ANewFileCountsTheFilesOfItsCard)
{
    Preferences::shared().setValue("groupRelatedFiles", true);
    write("poster_v1.pdf");
    const Inbox& inbox = makeApp().inbox();
    EXPECT_EQ(inbox.count(), 0);
    EXPECT_TRUE(waitForFileClockTick());
    write("poster_v2.pdf");
    rescan();
    ASSERT_EQ(model().queue().size(), 1);
    EXPECT_EQ(inbox.newCardCount(m_sourceID), 1);
    EXPECT_EQ(inbox.count(), 2);
    ASSERT_TRUE(QFile::remove(path("poster_v2.pdf")));
    rescan();
    EXPECT_EQ(inbox.newCardCount(m_sourceID), 0);
    EXPECT_EQ(inbox.count(), 0);
}

TEST_F(InboxTest, AFolderThatCannotBeReadIsAProblemWithoutArrivals)
{
    makeApp();
    EXPECT_TRUE(waitForFileClockTick());
    write("new.pdf");
    rescan();
    EXPECT_EQ(m_app->inbox().count(), 1);
    ASSERT_TRUE(QDir().rename(folder(), folder() + " away"));
    rescan();
    EXPECT_TRUE(m_app->inbox().arrivals().isEmpty());
    EXPECT_EQ(m_app->inbox().count(), 0);
    ASSERT_EQ(m_app->inbox().problemSources().size(), 1);
    EXPECT_EQ(m_app->inbox().problemSources()[0].id, m_sourceID);
}

// The seen file is the program's own regular file: a link or a pipe in its place is neither read
// through nor waited on, the person is told, and the next save puts a file of its own in its
// place, leaving what a link led to as it was.
TEST_F(InboxTest, ASeenFileThatIsALinkOrAPipeIsNeitherFollowedNorWaitedOn)
{
    write("old.pdf");
    AppModel& app = makeApp();
    const QString seenFile = m_dir.path() + "/home/seen.json";
    QDir().mkpath(m_dir.path() + "/home");
    const QString outside = writeFile(m_dir.path() + "/outside", "precious");
    const struct
    {
        const char* name;
        std::function<void()> make;
    } cases[] = {
        {"link", [&] { makeLink(seenFile, outside.toUtf8()); }},
        {"pipe", [&] { makeFifo(seenFile); }},
    };
    for (const auto& c : cases) {
        QFile::remove(seenFile);
        c.make();
        app.setHomeProblemText("");
        {
            Inbox inbox(app, seenFile);
            settle(inbox);
            ASSERT_TRUE(app.homeProblem()) << c.name;
            EXPECT_TRUE(app.homeProblem()->startsWith("Couldn't read seen.json: "))
                << app.homeProblem()->toStdString();
            markSeen();
            settle(inbox);
        }
        EXPECT_EQ(readFile(outside), "precious") << c.name;
        const QFileInfo saved(seenFile);
        EXPECT_TRUE(saved.isFile() && !saved.isSymLink()) << c.name;
    }
}

// A disk that fills: the seen file keeps what it held, and the person is told.
TEST_F(InboxTest, ASeenFileTheDiskCannotTakeStaysAsItWas)
{
    FullDisk disk;
    REQUIRE_FULL_DISK(disk);
    write("old.pdf");
    AppModel& app = makeApp();
    const QString seenFile = disk.folder() + "/home/seen.json";
    {
        Inbox inbox(app, seenFile);
        settle(inbox);
    }
    const QByteArray before = readFile(seenFile);
    ASSERT_FALSE(before.isEmpty());
    ASSERT_TRUE(disk.fill());
    {
        Inbox inbox(app, seenFile);
        settle(inbox);
        EXPECT_TRUE(waitForFileClockTick());
        write("new.pdf");
        rescan();
        markSeen();
        ASSERT_TRUE(waitUntil([&] { return app.homeProblem().has_value(); }));
        EXPECT_TRUE(app.homeProblem()->startsWith("Couldn't save seen.json: No space left on device."))
            << app.homeProblem()->toStdString();
    }
    EXPECT_EQ(readFile(seenFile), before);
}

} // namespace
