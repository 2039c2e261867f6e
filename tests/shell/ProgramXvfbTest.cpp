#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "model/Source.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

// The real program on a virtual X display, with a temporary home.
namespace {

std::unique_ptr<QProcess> start()
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start();
    return process;
}

// The size of the top-level window titled "Varnholt", as the X server knows it.
QSize programWindowSize()
{
    QProcess windows;
    windows.start("xwininfo", {"-root", "-tree"});
    windows.waitForFinished(waitBudget(5000));
    static const QRegularExpression line(R"("Varnholt": \("varnholt" "Varnholt"\)\s+(\d+)x(\d+)\+)");
    const auto match = line.match(QString::fromUtf8(windows.readAllStandardOutput()));
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

} // namespace

TEST(Program, StartsWithItsMainWindowAndHandsASecondLaunchToIt)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    state.lastSeen = QMap<QString, QDateTime>();
    state.save();

    const auto first = start();
    ASSERT_TRUE(first->waitForStarted());
    ASSERT_TRUE(waitUntil([] { return programWindowSize().isValid(); }, 2 * eventWait));
    EXPECT_EQ(programWindowSize(), QSize(1240, 840));

    // Drawn once the display's black is gone from the middle of the window.
    QImage screen;
    EXPECT_TRUE(waitUntil(
        [&] {
            screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            return screen.pixelColor(620, 420) != QColor(Qt::black);
        },
        2 * eventWait));
    QTest::qWait(300);
    screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(artefactFolder() + "/program-xvfb.png"));

    const auto second = start();
    ASSERT_TRUE(second->waitForFinished(waitBudget(2 * eventWait)));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // A termination signal (a logout) ends it as an ordinary quit does.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(waitBudget(10'000)));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

// With the project editor open, the menu bar still answers: Alt+S opens the Sort menu rather than
// typing into the editor, and Toggle Grid, clicked there, switches the sorting screen to its grid.
TEST(Program, TheMenuBarAnswersWhileTheProjectEditorIsOpen)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    const Desktop desktop;
    if (!desktop.missing().isEmpty())
        GTEST_SKIP() << desktop.missing().toStdString();
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    writeFile(downloads + "/notes.txt", "notes");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    // The menus' titles read without the marks of their Alt keys.
    ASSERT_TRUE(waitForNames(varnholt, {"Downloads", "Grid", "File", "Edit", "Help"}));
    xdotool({"key", "ctrl+n"});
    ASSERT_TRUE(waitForNames(varnholt, {"Create Project"}, "Name"));

    xdotool({"key", "alt+s"});
    ASSERT_TRUE(waitForNames(varnholt, {"Toggle Grid", "Show Moves Log"}));
    EXPECT_TRUE(saveScreen("program-sort-menu-over-editor"));
    ASSERT_TRUE(pressControl(varnholt, "menu item", "Toggle Grid"));
    EXPECT_TRUE(waitForNames(varnholt, {"Deck", "Create Project"}, "Name"));

    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
}

// Going from screen to screen prints no QML warning: no view reads a value that isn't there yet.
TEST(Program, SwitchingScreensPrintsNoQmlWarning)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    writeFile(downloads + "/notes.txt", "notes");
    const QString acme = environment.root() + "/Projects/Acme";
    writeFile(acme + "/brief.pdf", "brief");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 0, {}, true, {}, {}}};
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt, QProcess::ForwardedOutputChannel));
    ASSERT_TRUE(waitForNames(varnholt, {"1 to sort"}));
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(pressControl(varnholt, "list item", "Offload"));
        ASSERT_TRUE(waitForNames(varnholt, {"Plug in a drive"}));
        ASSERT_TRUE(pressControl(varnholt, "list item", "Downloads"));
        ASSERT_TRUE(waitForNames(varnholt, {"1 to sort"}));
    }
    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
    QStringList warnings;
    for (const QString& line : QString::fromUtf8(varnholt.readAllStandardError()).split('\n')) {
        if (line.contains(".qml:") || line.contains("TypeError"))
            warnings.append(line);
    }
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}
