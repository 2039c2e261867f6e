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

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    // Each key once the page shows what it answers.
    const auto press = [&](const QString& keys, const QStringList& shown, const QString& focused = {}) {
        EXPECT_TRUE(waitForNames(varnholt, shown, focused)) << keys.toStdString();
        xdotool({"key", keys});
    };
    const auto reached = [&](const QString& screen, const QStringList& shown) {
        EXPECT_TRUE(waitForNames(varnholt, shown)) << screen.toStdString();
        EXPECT_TRUE(saveScreen(screen));
    };

    reached("firstrun-xvfb-welcome", {"Welcome to Varnholt", "Step 1 of 4"});
    press("Return", {"Let’s Tidy Up"});
    reached("firstrun-xvfb-folders", {"What should we sort?", "Step 2 of 4"});
    press("Return", {"Continue"}); // with Downloads switched on
    reached("firstrun-xvfb-project", {"Make your first project", "Step 3 of 4"});

    // The name field has the keyboard; going back from it reaches Skip for Now, the last control
    // that takes the keyboard while Create Project is disabled.
    press("shift+Tab", {}, "Project name");
    press("space", {}, "Skip for Now");
    reached("firstrun-xvfb-practice", {"Try a few practice cards", "Step 4 of 4"});

    // The legend says what each card takes, once the one before has landed.
    press("1", {"~Press 1 to choose"});
    press("a", {"A Assets"});
    press("Return", {"~accepts the suggestion"});
    press("Delete", {"~tosses it"});
    reached("firstrun-xvfb-practice-done", {"You’re a natural"});
    press("Return", {"Start Sorting"});
    ASSERT_TRUE(waitUntil([] { return AppState::load().onboarded == true; }));
    reached("firstrun-xvfb-sorting", {"Create your first project", "~2 files"}); // the partial download is none
    // The sorting screen has the keyboard: its keys act at once.
    EXPECT_TRUE(waitForNames(varnholt, {}, "Sorting Downloads"));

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
