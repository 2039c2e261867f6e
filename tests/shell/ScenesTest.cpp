#include "shell/Scenes.h"
#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "platform/Preferences.h"
#include "shell/tray/Tray.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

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
