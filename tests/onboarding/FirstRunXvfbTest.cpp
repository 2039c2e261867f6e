#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "model/MoveRecord.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// The real program from an empty home, through the whole first run by keyboard, into sorting.
TEST(FirstRun, FromAnEmptyHomeToSortingDownloadsByKeyboard)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = QDir::homePath() + "/Downloads";
    writeFile(downloads + "/report.pdf", "report");
    writeFile(downloads + "/hero.png", "hero");
    writeFile(downloads + "/movie.mkv.part", "half a movie");
    ASSERT_FALSE(QFile::exists(AppState::filePath()));

    QProcess varnholt;
    ASSERT_TRUE(startProgram(varnholt));
    const auto press = [](const QString& keys, int pause = 900) {
        xdotool({"key", "--delay", "80", keys});
        QTest::qWait(waitBudget(pause));
    };
    QTest::qWait(waitBudget(1200));
    EXPECT_TRUE(saveScreen("firstrun-xvfb-welcome"));

    press("Return"); // Let’s Tidy Up
    EXPECT_TRUE(saveScreen("firstrun-xvfb-folders"));
    press("Return"); // Continue, with Downloads switched on
    EXPECT_TRUE(saveScreen("firstrun-xvfb-project"));

    // The name field has the keyboard; going back from it reaches Skip for Now, the last control
    // that takes the keyboard while Create Project is disabled.
    press("shift+Tab", 300);
    press("space");
    EXPECT_TRUE(saveScreen("firstrun-xvfb-practice"));

    press("1", 300);
    press("a");
    press("Return");
    press("Delete", 1500);
    EXPECT_TRUE(saveScreen("firstrun-xvfb-practice-done"));
    press("Return", 1500); // Start Sorting
    EXPECT_TRUE(saveScreen("firstrun-xvfb-sorting"));

    // The first run ended with Downloads as the one source; the practice moved and logged nothing.
    const AppState state = AppState::load();
    EXPECT_EQ(state.onboarded, true);
    ASSERT_EQ(state.sources.size(), 1);
    EXPECT_EQ(state.sources.first().path, downloads);
    EXPECT_TRUE(state.projects.isEmpty());
    EXPECT_EQ(QDir(downloads).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(QFile::exists(journalPath()));

    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
    EXPECT_EQ(varnholt.exitCode(), 0);
}
