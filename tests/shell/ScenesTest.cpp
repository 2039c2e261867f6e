#include "shell/Scenes.h"
#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "platform/Preferences.h"
#include "shell/tray/Tray.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

class ScenesTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    Preferences preferences {environment.root() + "/settings.ini"};
    AppModel app {onboarded()};
    bool trayAvailable = true;
    QQmlApplicationEngine engine;
    std::unique_ptr<Scenes> scenes;
    // Windows that existed when the views had been read, beyond those before the load.
    qsizetype windowsWhenRead = -1;

    void SetUp() override
    {
        preferences.registerDefaults({{"showInMenuBar", true}});
        scenes = std::make_unique<Scenes>(engine, preferences, [this] { return trayAvailable; });
        const qsizetype before = QGuiApplication::allWindows().size();
        ASSERT_TRUE(scenes->load([&] { windowsWhenRead = QGuiApplication::allWindows().size() - before; }));
    }

    static AppState onboarded()
    {
        AppState state;
        state.onboarded = true;
        return state;
    }

    bool mainShown() const { return scenes->mainWindow()->isVisible(); }
};

// The program's launch on the screen this process was given: prints the shown main window's size,
// its minimum and the screen's free area, each as "<width>x<height>".
int launchAndMeasure()
{
    Preferences preferences {qEnvironmentVariable("XDG_CONFIG_HOME") + "/measured.ini"};
    AppState state;
    state.onboarded = true;
    AppModel app {state};
    QQmlApplicationEngine engine;
    Scenes scenes {engine, preferences, [] { return false; }};
    if (!scenes.load())
        return 2;
    scenes.launch(false);
    QQuickWindow* window = scenes.mainWindow();
    if (!waitUntil([&] { return window->isExposed(); }))
        return 3;
    const auto text = [](QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); };
    const QStringList measured {
        text(window->size()), text(window->minimumSize()), text(window->screen()->availableSize())};
    std::printf("%s\n", qPrintable(measured.join(' ')));
    return 0;
}
const bool launchAndMeasureRegistered = registerChildWork("launch-and-measure", &launchAndMeasure);

} // namespace

// What runs before the first window (the wait for the graphics driver's check) finds the views
// read and no window made yet.
TEST_F(ScenesTest, TheViewsAreReadBeforeAnyWindowIsMade)
{
    EXPECT_EQ(windowsWhenRead, 0);
    ASSERT_NE(scenes->mainWindow(), nullptr);
    EXPECT_TRUE(QGuiApplication::allWindows().contains(scenes->mainWindow()));
}

TEST_F(ScenesTest, AnOrdinaryLaunchShowsTheMainWindowOneTurnLater)
{
    EXPECT_FALSE(mainShown());
    scenes->launch(false);
    EXPECT_FALSE(mainShown());
    ASSERT_TRUE(waitUntil([&] { return mainShown(); }));
    EXPECT_EQ(scenes->mainWindow()->objectName(), "main");
    EXPECT_NE(scenes->tray(), nullptr);
}

TEST_F(ScenesTest, ALoginLaunchStaysInTheTray)
{
    scenes->launch(true);
    QTest::qWait(50);
    EXPECT_FALSE(mainShown());
    EXPECT_NE(scenes->tray(), nullptr);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(ScenesTest, ALoginLaunchWithTheTrayIconOffShowsTheWindow)
{
    preferences.setValue("showInMenuBar", false);
    scenes->launch(true);
    ASSERT_TRUE(waitUntil([&] { return mainShown(); }));
    EXPECT_EQ(scenes->tray(), nullptr);
}

TEST_F(ScenesTest, ALoginLaunchWaitsForTheTrayThenShowsTheWindowWithoutOne)
{
    trayAvailable = false;
    scenes->setTrayWait(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    scenes->launch(true);
    ASSERT_TRUE(waitUntil([&] { return mainShown(); }));
    EXPECT_GE(clock.elapsed(), 300) << "not before the wait is over";
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(ScenesTest, ATrayThatAppearsDuringTheWaitKeepsTheStartQuiet)
{
    trayAvailable = false;
    // Longer than the test: only a tray that was missed could show the window.
    scenes->setTrayWait(std::chrono::hours(1));
    scenes->launch(true);
    QTest::qWait(100);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    trayAvailable = true;
    // The wait sees the tray and ends: the tray now keeps the program reachable, so closing a
    // window later does not quit.
    ASSERT_TRUE(waitUntil([] { return !QGuiApplication::quitOnLastWindowClosed(); }));
    EXPECT_FALSE(mainShown());
}

TEST_F(ScenesTest, ClosingTheLastWindowQuitsOnlyWhileTheTrayIconIsOff)
{
    scenes->launch(false);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    preferences.setValue("showInMenuBar", false);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_EQ(scenes->tray(), nullptr);

    preferences.setValue("showInMenuBar", true);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    EXPECT_NE(scenes->tray(), nullptr);

    // No tray on this desktop: the window is the only way back, so closing it quits.
    trayAvailable = false;
    preferences.setValue("showInMenuBar", false);
    preferences.setValue("showInMenuBar", true);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
}

TEST_F(ScenesTest, TheSettingsWindowAndTheTrayPanelOpenWithoutWarnings)
{
    QmlWarnings warnings(engine);
    scenes->launch(false);
    scenes->openSettings();
    ASSERT_NE(scenes->settingsWindow(), nullptr);
    EXPECT_TRUE(scenes->settingsWindow()->isVisible());
    EXPECT_EQ(scenes->settingsWindow()->width(), 480);
    // The settings window is a window of its own: closing the main window leaves it standing.
    EXPECT_EQ(scenes->settingsWindow()->transientParent(), nullptr);

    ASSERT_NE(scenes->tray(), nullptr);
    scenes->tray()->togglePanel();
    ASSERT_NE(scenes->tray()->panel(), nullptr);
    EXPECT_TRUE(scenes->tray()->panel()->isVisible());
    EXPECT_EQ(scenes->tray()->panel()->width(), 320);
    EXPECT_GT(scenes->tray()->panel()->height(), 30);
    EXPECT_TRUE(scenes->tray()->panel()->grabWindow().save(artefactFolder() + "/tray-panel.png"));
    scenes->tray()->togglePanel();
    EXPECT_FALSE(scenes->tray()->panel()->isVisible());
    // The tray icon's fallback looks for an X11 signal the offscreen platform lacks.
    const QStringList messages
        = warnings.messages().filter(QRegularExpression("^(?!.*systemTrayWindowChanged)"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// On a screen smaller than the size the window is made for, it opens inside the screen's free
// area with room for its title bar, and never below the smallest size its layout takes.
TEST(ScenesOnAScreen, TheMainWindowOpensWithinTheScreen)
{
    TestEnvironment environment;
    const struct
    {
        int width, height;
        const char *opened, *minimum;
    } cases[] = {
        {1024, 640, "1016x600", "1000x600"},
        {1280, 800, "1240x760", "1000x680"},
    };
    for (const auto& c : cases) {
        const QString screen = QStringLiteral("%1x%2").arg(c.width).arg(c.height);
        SCOPED_TRACE(screen.toStdString());
        const QString configuration = writeFile(environment.root() + "/screen.json",
            QStringLiteral(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": %1, "height": %2,)"
                           R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                .arg(c.width)
                .arg(c.height)
                .toUtf8());
        QProcess child;
        QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        variables.insert("VARNHOLT_TEST_CHILD", "launch-and-measure");
        variables.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + configuration);
        child.setProcessEnvironment(variables);
        child.start(QCoreApplication::applicationFilePath(), {});
        ASSERT_TRUE(child.waitForFinished(waitBudget(eventWait)));
        ASSERT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
        const QStringList measured = QString::fromUtf8(child.readAllStandardOutput()).trimmed().split(' ');
        ASSERT_EQ(measured.size(), 3) << measured.join(' ').toStdString();
        EXPECT_EQ(measured[2], screen);
        EXPECT_EQ(measured[0], c.opened);
        EXPECT_EQ(measured[1], c.minimum);
    }
}
