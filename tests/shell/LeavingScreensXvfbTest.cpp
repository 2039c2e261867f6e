#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

// Screens that go away under the person using them: a folder removed from the sidebar, the offload
// page left, the first run's end. The real program takes each apart without a crash, prints no
// warning from a view left holding what went, and quits cleanly afterwards.

namespace {

// A program that listens to the accessibility bus as a screen reader does, for as long as it lives.
class ScreenReader
{
public:
    ScreenReader()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start("/usr/bin/python3", {A11Y_SCRIPTS "/listen_events.py"});
        m_listening = waitUntil([&] { return m_process.canReadLine(); })
            && m_process.readLine().trimmed() == "listening";
    }
    ~ScreenReader()
    {
        m_process.terminate();
        m_process.waitForFinished(waitBudget(10'000));
    }
    ScreenReader(const ScreenReader&) = delete;
    ScreenReader& operator=(const ScreenReader&) = delete;

    bool isListening() const { return m_listening; }

private:
    QProcess m_process;
    bool m_listening = false;
};

// Downloads (shown first) and Desktop to sort, each with a file, and one project.
void prepareTwoSources(const TestEnvironment& environment)
{
    const QString downloads = environment.root() + "/Downloads";
    const QString desktop = environment.root() + "/Desktop";
    writeFile(downloads + "/notes.txt", "notes");
    writeFile(desktop + "/sketch.png", "sketch");
    const QString acme = environment.root() + "/Projects/Acme";
    QDir().mkpath(acme);
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"},
        {QUuid::createUuid(), "Desktop", desktop, "menubar.dock.rectangle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, {}, {}}};
    state.save();
}

// Ends the program as Ctrl+Q does, and says what it printed from its views or about objects
// deleted under them; empty when it quit cleanly and printed none of that.
QString quitAndCollectTrouble(QProcess& varnholt)
{
    xdotool({"key", "ctrl+q"});
    if (!varnholt.waitForFinished(waitBudget(2 * eventWait)))
        return "the program did not end after Ctrl+Q";
    QStringList trouble;
    for (const QString& line : QString::fromUtf8(varnholt.readAllStandardError()).split('\n')) {
        if (line.contains(".qml:") || line.contains("TypeError") || line.contains("QObject")
            || line.contains("ERROR: AddressSanitizer") || line.contains("runtime error"))
            trouble.append(line);
    }
    if (varnholt.exitStatus() != QProcess::NormalExit || varnholt.exitCode() != 0)
        trouble.append(QString("the program ended with status %1, code %2")
                           .arg(int(varnholt.exitStatus()))
                           .arg(varnholt.exitCode()));
    return trouble.join('\n');
}

QStringList sourcePaths()
{
    QStringList paths;
    for (const Source& source : AppState::load().sources)
        paths.append(source.path);
    return paths;
}

} // namespace

// Removing a folder from the sidebar, another than the one shown or the one shown: the program goes
// on with the folder left, the removal is saved whole, and the screen that went leaves no view
// reading its model.
TEST(LeavingScreens, RemovingAFolderFromTheSidebar)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    const struct
    {
        const char* removed;
        const char* kept;
        QStringList shownAfter;
    } cases[] = {
        {"Desktop", "Downloads", {"1 to sort", "!Desktop"}},
        {"Downloads", "Desktop", {"!Downloads", "~sketch.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removed);
        TestEnvironment environment;
        prepareTwoSources(environment);
        const QStringList kept {environment.root() + "/" + c.kept};

        AccessibilityBus bus;
        ASSERT_TRUE(bus.isReady());
        QProcess varnholt;
        varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
        ASSERT_TRUE(startProgram(varnholt, QProcess::ForwardedOutputChannel));
        ASSERT_TRUE(waitForNames(varnholt, {"1 to sort", "Desktop"}));
        ASSERT_TRUE(pressControl(varnholt, "list item", c.removed, 3));
        ASSERT_TRUE(pressControl(varnholt, "menu item", "Remove from Sidebar"));
        ASSERT_TRUE(waitForNames(varnholt, c.shownAfter));
        ASSERT_TRUE(waitUntil([&] { return sourcePaths() == kept; }));
        EXPECT_FALSE(QFile::exists(AppState::filePath() + ".saving"));
        EXPECT_EQ(varnholt.state(), QProcess::Running);
        EXPECT_EQ(quitAndCollectTrouble(varnholt), "");
        EXPECT_EQ(sourcePaths(), kept);
    }
}

// Leaving the offload page for a folder while a screen reader follows every change.
TEST(LeavingScreens, LeavingTheOffloadPageWhileAScreenReaderListens)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    prepareTwoSources(environment);

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    ScreenReader reader;
    ASSERT_TRUE(reader.isListening());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt, QProcess::ForwardedOutputChannel));
    ASSERT_TRUE(waitForNames(varnholt, {"1 to sort"}));
    for (const QString& source : {"Downloads", "Desktop"}) {
        ASSERT_TRUE(pressControl(varnholt, "list item", "Offload"));
        ASSERT_TRUE(waitForNames(varnholt, {"Acme"})) << "the offload page";
        ASSERT_TRUE(pressControl(varnholt, "list item", source));
        ASSERT_TRUE(waitForNames(varnholt, {"1 to sort"})) << source.toStdString();
    }
    EXPECT_EQ(varnholt.state(), QProcess::Running);
    EXPECT_EQ(quitAndCollectTrouble(varnholt), "");
}

// A new person's first minute: the practice is skipped after one card, and the first run gives
// way to sorting.
TEST(LeavingScreens, SkippingThePracticeEndsTheFirstRun)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = QDir::homePath() + "/Downloads";
    writeFile(downloads + "/report.pdf", "report");

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt, QProcess::ForwardedOutputChannel));
    // Pressed as a screen reader does: a page sliding in is no place to click.
    ASSERT_TRUE(pressControl(varnholt, "push button", "Let’s Tidy Up", 0));
    ASSERT_TRUE(waitForNames(varnholt, {"What should we sort?"}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Continue", 0));
    ASSERT_TRUE(waitForNames(varnholt, {"Make your first project"}));
    ASSERT_TRUE(pressControl(varnholt, "push button", "Skip for Now", 0));
    // One card filed, and the practice skipped while it is still in the air.
    ASSERT_TRUE(waitForNames(varnholt, {"Try a few practice cards", "~Press 1 to choose"}));
    xdotool({"key", "1"});
    ASSERT_TRUE(waitForNames(varnholt, {"A Assets"}));
    xdotool({"key", "a"});
    ASSERT_TRUE(pressControl(varnholt, "push button", "Skip Practice"));
    ASSERT_TRUE(waitUntil([] { return AppState::load().onboarded == true; }));
    ASSERT_TRUE(waitForNames(varnholt, {"Create your first project"}));
    EXPECT_EQ(varnholt.state(), QProcess::Running);
    EXPECT_EQ(quitAndCollectTrouble(varnholt), "");
}
