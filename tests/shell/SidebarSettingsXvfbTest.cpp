/*
 * Draws the main window and then the settings window on an X server, over the pretend machine's
 * state, and saves a picture of each for a person to look at. The settings window is pictured once
 * per tab, and the test ends by requiring that QML gave no warnings along the way.
 */
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "SidebarMachine.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "platform/Preferences.h"
#include "shell/Scenes.h"
#include "shell/settings/SettingsKeys.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

// The main window with its sidebar and the settings window on a real X display, for a look at both.
TEST(SidebarAndSettingsOnX, DrawOnARealDisplay)
{
    // GTEST_SKIP returns from the test, so on another platform nothing below is built and no
    // pictures are written.
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    SidebarMachine pretend(environment.root());
    Preferences preferences(environment.root() + "/settings.ini");
    preferences.setValue("soundEffects", true);
    AppModel app(pretend.state());
    SettingsKeys keys(preferences, &app);
    QQmlApplicationEngine engine;
    QmlWarnings warnings(engine);
    Scenes scenes(engine, preferences, [] { return false; });
    ASSERT_TRUE(scenes.load());
    scenes.launch(false);
    QQuickWindow* main = scenes.mainWindow();
    ASSERT_TRUE(waitUntil([&] { return main->isExposed(); }));
    // Being exposed only means the window is on the screen; the half second keeps the event loop
    // running so that the content can be drawn before the grab.
    QTest::qWait(500);
    EXPECT_TRUE(main->grabWindow().save(artefactFolder() + "/sidebar-xvfb.png"));

    scenes.openSettings();
    QQuickWindow* settings = scenes.settingsWindow();
    ASSERT_NE(settings, nullptr);
    ASSERT_TRUE(waitUntil([&] { return settings->isExposed(); }));
    for (const char* tab : {"general", "sorting", "feel"}) {
        keys.setTab(tab);
        // A tab change is drawn over several frames, so each grab waits until the window has
        // settled.
        EXPECT_TRUE(waitUntil([&] { return isSettled(settings); })) << tab;
        EXPECT_EQ(settings->width(), 480);
        EXPECT_TRUE(settings->grabWindow().save(artefactFolder() + "/settings-" + tab + "-xvfb.png")) << tab;
    }
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    scenes.closeAll();
}
