#include "MediaDrive.h"
#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// What a screen reader finds on the main screens of the real program: every control on screen has
// a name, and the texts that say where the person is are readable.
namespace {

// Runs the program on this display with a session and accessibility bus of its own; true when no
// showing control is unnamed, no toggle hides its state, and every one of `names` was found, on
// the screen the `steps` lead to and on each one on the way (see accessible_names.py).
bool readsWell(const QStringList& names, const QStringList& steps = {})
{
    QProcess check;
    check.setProcessChannelMode(QProcess::ForwardedChannels);
    check.start("dbus-run-session",
        QStringList {"--", "/usr/bin/python3", A11Y_SCRIPTS "/accessible_names.py",
            QString::number(waitBudget(2 * eventWait) / 1000),
            qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath()) + "/bin/varnholt"}
            + steps + names);
    return check.waitForFinished(waitBudget(4 * eventWait)) && check.exitStatus() == QProcess::NormalExit
        && check.exitCode() == 0;
}

// A sorting screen to open on: Downloads with three files, and the project Acme in slot 1.
void prepareSortingScreen(const TestEnvironment& environment)
{
    const QString downloads = environment.root() + "/Downloads";
    for (const char* name : {"notes.txt", "hero.png", "acme invoice.pdf"})
        writeFile(downloads + "/" + name, name);
    const QString acmeFolder = environment.root() + "/Projects/Acme";
    QDir().mkpath(acmeFolder);

    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acmeFolder, 0, {}, true, {}, {}}};
    state.save();
}

} // namespace

TEST(ScreenReader, TheSortingScreenNamesItsControlsSlotsTitleAndCount)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareSortingScreen(environment);
    EXPECT_TRUE(readsWell({"Downloads", "3 files", "1 Acme"}));
}

// The grid, and the project editor over it, name every control; the editor is a dialog named by its
// title, and its colours read as one group of radio buttons with the chosen one checked.
TEST(ScreenReader, TheGridAndTheProjectEditorNameTheirControls)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareSortingScreen(environment);
    EXPECT_TRUE(readsWell({"New Project", "Deck", "Name", "Cancel", "Create Project"},
        {"--press", "push button:Grid", "--press", "push button:New project"}));
}

// The clash sheet, over a file whose name is taken in the subfolder, reads as a dialog named by its
// title, with its explanation, and no control in it unnamed.
TEST(ScreenReader, TheClashSheetNamesItsControlsTitleAndExplanation)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    const QString acmeFolder = environment.root() + "/Projects/Acme";
    writeFile(downloads + "/brief.pdf", "the new brief");
    writeFile(acmeFolder + "/Docs/brief.pdf", "an older brief");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acmeFolder, 0,
        {{QUuid::createUuid(), "d", "Docs", {FileKind::document}}}, true, {}, {}}};
    state.save();

    EXPECT_TRUE(readsWell({"brief.pdf is already in Acme / Docs",
                              "The two files are different. Varnholt never renames files, so choose what happens.",
                              "Skip for now", "Put in _conflicts", "Replace existing"},
        {"--shown", "1 to sort", "--key", "1", "--shown", "D Docs", "--key", "d"}));
}

// Every tab of the settings window names its controls, and the tab shown reads as checked.
TEST(ScreenReader, EveryTabOfTheSettingsNamesItsControls)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareSortingScreen(environment);
    EXPECT_TRUE(readsWell({"Sound effects", "Trackpad haptics"},
        {"--key", "ctrl+comma", "--checked", "page tab:General", "--press", "page tab:Sorting", "--checked",
            "page tab:Sorting", "--press", "page tab:Feel", "--checked", "page tab:Feel"}));
}

TEST(ScreenReader, TheFirstRunNamesItsControls)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    EXPECT_TRUE(readsWell({"Welcome to Varnholt", "Let’s Tidy Up", "Step 1 of 4"}));
}

// The window is named after the folder being sorted, but not while the first run, or the tour
// started from the Help menu, is shown over it.
TEST(ScreenReader, TheWindowIsNamedVarnholtThroughTheFirstRunAndTheTour)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    for (const bool onboarded : {false, true}) {
        SCOPED_TRACE(onboarded ? "the tour" : "the first run");
        TestEnvironment environment;
        writeFile(QDir::homePath() + "/Downloads/report.pdf", "report");
        if (onboarded)
            prepareSortingScreen(environment);
        AccessibilityBus bus;
        ASSERT_TRUE(bus.isReady());
        QProcess varnholt;
        ASSERT_TRUE(startReadableProgram(varnholt));
        if (onboarded) {
            ASSERT_TRUE(waitForNames(varnholt, {"Sorting Downloads", "--states", "frame:Downloads:"}));
            xdotool({"key", "alt+h"});
            ASSERT_TRUE(pressControl(varnholt, "menu item", "Welcome Tour"));
        }
        EXPECT_TRUE(waitForNames(varnholt, {"Welcome to Varnholt", "--states", "frame:Varnholt:"}));
        varnholt.terminate();
        ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
    }
}

// A screen reader goes through the whole first run with the buttons' Press action alone, hears
// every page named, each folder tile and colour as a toggle with its state, Create Project as
// disabled while the project has no name, and lands on the sorting screen.
TEST(ScreenReader, TheFirstRunGoesThroughByPressActionsWithEveryStateReadable)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    writeFile(QDir::homePath() + "/Downloads/report.pdf", "report");
    EXPECT_TRUE(readsWell({"Sorting Downloads", "Create your first project"},
        {"--act", "push button:Let’s Tidy Up", "--checked", "check box:Downloads", "--act", "push button:Continue",
            "--checked", "radio button:Colour 1", "--disabled", "push button:Create Project", "--act",
            "push button:Skip for Now", "--act",
            "push button:Skip Practice"}));
}

// Tab and Shift+Tab alone go round every control of the sorting screen, the sidebar's rows
// included, and come back to where they started.
TEST(ScreenReader, TabAndShiftTabReachEveryControlOfTheSortingScreen)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareSortingScreen(environment);
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"3 files", "1 Acme"}, "Sorting Downloads"));
    for (const char* direction : {"--forward", "--back"})
        EXPECT_TRUE(tabRound(varnholt, {direction, "Downloads", "Acme", "New project", "Offload"})) << direction;
    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
}

// With a drive plugged in, the offload page shows a drive card, the destination, a row per project,
// the options, the run bar and, after an offload, its restore section: all named.
TEST(ScreenReader, TheOffloadPageNamesItsControls)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    MediaDrive drive("Backup");
    if (!drive.isReady())
        GTEST_SKIP() << drive.reason();
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    for (const char* name : {"Acme", "Beta"}) {
        const QString folder = environment.root() + "/Projects/" + name;
        writeFile(folder + "/brief.pdf", name);
        state.projects.append({QUuid::createUuid(), name, folder, 0, {}, true, {}, {}});
    }
    state.save();

    // Acme is offloaded; Beta stays to be chosen.
    EXPECT_TRUE(readsWell({"Drive", "Change destination folder", "Beta", "Back on this computer",
                              "Keep empty project folders on this computer", "Originals: Remove after verifying",
                              "Originals: Move to Trash", "Offload", "Restore to this computer", "Undo Offload Acme"},
        {"--press", "list item:Offload", "--press", "check box:Acme", "--press", "push button:Offload"}));
}

// A screen reader follows the program's events up to the end: quitting takes the views apart under
// it without a crash, and the program ends as an ordinary quit does.
TEST(ScreenReader, TheProgramQuitsCleanlyWhileAScreenReaderListens)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareSortingScreen(environment);
    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start("/usr/bin/python3", {A11Y_SCRIPTS "/listen_events.py"});
    ASSERT_TRUE(waitUntil([&] { return reader.canReadLine(); }));
    ASSERT_EQ(reader.readLine().trimmed(), "listening");

    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"Downloads", "3 files", "1 Acme"}));
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(2 * eventWait)));
    EXPECT_EQ(varnholt.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(varnholt.exitCode(), 0);
    EXPECT_EQ(reader.state(), QProcess::Running);

    reader.terminate();
    EXPECT_TRUE(reader.waitForFinished(waitBudget(10'000)));
}
