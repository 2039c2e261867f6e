#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// The real program with a file and its identical copy in Downloads, driven by keys.
TEST(DuplicateCards, ReturnKeepsTheCopyOnceItsOriginalIsTrashed)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    QDir().mkpath(downloads);
    // The original arrives last, so it is the front card and its copy the next.
    writeFile(downloads + "/notes (1).txt", "the same notes");
    ASSERT_TRUE(waitForFileClockTick());
    writeFile(downloads + "/notes.txt", "the same notes");
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    // One project without subfolders, in slot 1: its key files a card at once.
    const QString acme = environment.root() + "/Projects/Acme";
    QDir().mkpath(acme);
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, {}, {}}};
    state.lastSeen = QMap<QString, QDateTime>();
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"2 to sort", "notes.txt"}));

    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    xdotool({"key", "Delete"});
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(trash + "/notes.txt"); }));
    ASSERT_TRUE(waitForNames(varnholt, {"1 to sort", "notes (1).txt"}));

    // The copy is a copy of nothing now: Return has no suggestion for it and leaves it, so the slot's
    // key that follows files it. (Keys are read in order: once it is filed, Return was answered.)
    xdotool({"key", "--delay", "80", "Return", "1"});
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(acme + "/notes (1).txt"); }));
    EXPECT_EQ(readFile(acme + "/notes (1).txt"), "the same notes");
    EXPECT_FALSE(QFile::exists(trash + "/notes (1).txt"));

    varnholt.terminate();
    EXPECT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
}
