#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "model/MoveRecord.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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

// A first run whose project folder is made in the chooser: it opens in the home folder (there is no Documents folder), New
// Folder makes the folder there, and Use This Folder takes it for the project.
TEST(FirstRun, MakesTheProjectFolderInTheChooser)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = QDir::homePath() + "/Downloads";
    writeFile(downloads + "/report.pdf", "report");
    const QString brand = QDir::homePath() + "/Brand";

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    const auto press = [&](const QString& keys, const QStringList& shown, const QString& focused = {}) {
        EXPECT_TRUE(waitForNames(varnholt, shown, focused)) << keys.toStdString();
        xdotool({"key", keys});
    };

    press("Return", {"Let’s Tidy Up"});
    press("Return", {"What should we sort?", "Continue"});
    ASSERT_TRUE(waitForNames(varnholt, {"Make your first project"}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Choose Folder…"));
    // The home folder's own subfolders are listed: the chooser started there.
    const bool home = waitForNames(varnholt, {"Use This Folder", "Downloads"}, "Folder path");
    EXPECT_TRUE(saveScreen("firstrun-xvfb-chooser"));
    ASSERT_TRUE(home);
    // The program's own chooser is a dialog named by its title, every control in it is named, and
    // Tab reaches each one.
    const QString title = "Choose your project’s folder, or make one with New Folder.";
    EXPECT_TRUE(readsWellNow(varnholt, {title, "Enclosing Folder", "Folders", "New Folder", "Cancel"}));
    EXPECT_TRUE(tabRound(varnholt, {"--within", title, "Enclosing Folder", "Folder path", "Folders", "New Folder", "Use This Folder"}));
    // Enclosing Folder goes up to the folder that holds the home folder; its row, chosen, then
    // reached with Tab, goes back into it with Return.
    const QString homeName = QFileInfo(QDir::homePath()).fileName();
    ASSERT_TRUE(pressControl(varnholt, "push button", "Enclosing Folder"));
    ASSERT_TRUE(pressControl(varnholt, "list item", homeName));
    ASSERT_TRUE(tabRound(varnholt, {"--stop", homeName}));
    xdotool({"key", "Return"});
    ASSERT_TRUE(waitForNames(varnholt, {"Downloads", "!" + homeName}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "New Folder"));
    EXPECT_TRUE(readsWellNow(varnholt, {"Name of the new folder", "Create"}));
    press("B", {}, "Name of the new folder");
    xdotool({"type", "rand"});
    press("Return", {"Create"});
    // The chooser went into the new folder, which is empty.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(brand).isDir(); }));
    ASSERT_TRUE(waitForNames(varnholt, {}, "Folder path"));
    EXPECT_TRUE(saveScreen("firstrun-xvfb-chooser-new-folder"));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Use This Folder"));

    // The project is named after its folder; creating it leads on to the practice, skipped here.
    ASSERT_TRUE(waitForNames(varnholt, {"Change…"}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Create Project"));
    ASSERT_TRUE(waitForNames(varnholt, {"Try a few practice cards"}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Skip Practice"));
    ASSERT_TRUE(waitUntil([] { return AppState::load().onboarded == true; }));

    const AppState state = AppState::load();
    ASSERT_EQ(state.projects.size(), 1);
    EXPECT_EQ(state.projects.first().rootPath, brand);
    EXPECT_EQ(state.projects.first().name, "Brand");
    EXPECT_TRUE(QFileInfo(brand).isDir());

    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
    EXPECT_EQ(varnholt.exitCode(), 0);
}
