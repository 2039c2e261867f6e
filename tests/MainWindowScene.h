#pragma once

#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "platform/Preferences.h"
#include "shell/Scenes.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// The main window as the program shows it, over a model of a given state that is never saved,
// without a tray. Every QML warning reported while it lives fails the test.
class MainWindowScene
{
public:
    explicit MainWindowScene(Preferences& preferences)
        : m_preferences(preferences)
    { }

    ~MainWindowScene()
    {
        if (warnings) {
            EXPECT_TRUE(warnings->messages().isEmpty()) << warnings->messages().join('\n').toStdString();
        }
        scenes.reset();
        warnings.reset();
        engine.reset();
    }

    // Loads and shows the window; false when it failed to load or never came on screen.
    bool show(const AppState& state)
    {
        app = std::make_unique<AppModel>(state);
        engine = std::make_unique<QQmlApplicationEngine>();
        warnings = std::make_unique<QmlWarnings>(*engine);
        scenes = std::make_unique<Scenes>(*engine, m_preferences, [] { return false; });
        if (!scenes->load())
            return false;
        scenes->launch(false);
        window = scenes->mainWindow();
        return waitUntil([&] { return window->isExposed(); });
    }

    std::unique_ptr<AppModel> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QmlWarnings> warnings;
    std::unique_ptr<Scenes> scenes;
    QQuickWindow* window = nullptr;

private:
    Preferences& m_preferences;
};
