#pragma once

#include <QObject>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <functional>
#include <memory>

class Preferences;
class QJSEngine;
class QQmlApplicationEngine;
class QQmlEngine;
class Tray;

// Shows a window, or brings it to the front, and gives it the keyboard.
void bringForward(QWindow& window);

// The program's three scenes: the main window "main", the settings window and, while
// "showInMenuBar" is on, the tray icon with its panel. Decides at launch whether the main window
// shows, and keeps "closing the last window quits" in step with the setting.
class Scenes : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // `trayAvailable` tells whether the desktop shows tray icons now.
    Scenes(QQmlApplicationEngine& engine, Preferences& preferences, std::function<bool()> trayAvailable,
        QObject* parent = nullptr);
    ~Scenes() override;

    // The views reach the program's one instance.
    static Scenes* create(QQmlEngine*, QJSEngine*);
    static Scenes* current();

    // Loads the main window, hidden; false when it failed to load. `beforeWindows` runs once the
    // views are read and before the first window is made.
    bool load(const std::function<void()>& beforeWindows = {});
    // The launch: a login launch with "showInMenuBar" on stays in the tray, when there is one; any
    // other launch shows the main window unless something showed it already.
    void launch(bool autostart);
    // How long a login launch waits for the desktop's tray before it shows the window instead.
    void setTrayWait(std::chrono::milliseconds wait) { m_trayWait = wait; }

    QQuickWindow* mainWindow() const { return m_main.get(); }
    QQuickWindow* settingsWindow() const { return m_settings.get(); }
    Tray* tray() const { return m_tray.get(); }

    Q_INVOKABLE void showMainWindow();
    // What a later launch and the tray panel ask for: the main window in front, raised with the
    // compositor's activation token on Wayland. Without a token (the panel's own click) the
    // window system takes the activation from the window that has the focus.
    void raiseMainWindow(const QString& activationToken);
    Q_INVOKABLE void openSettings();
    // Ends the event loop; the program then waits for moves in flight before it exits.
    Q_INVOKABLE void quit();
    // Takes every window and the tray icon away, for the wait at quit.
    void closeAll();

private:
    bool showInMenuBar() const;
    void followShowInMenuBar();
    void updateQuitPolicy();
    void showMainWindowIfNone();
    void waitForTray();

    QQmlApplicationEngine& m_engine;
    Preferences& m_preferences;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<QQuickWindow> m_main;
    std::unique_ptr<QQuickWindow> m_settings;
    std::unique_ptr<Tray> m_tray;
    std::chrono::milliseconds m_trayWait {10'000};
    QTimer m_trayPoll;
    std::chrono::steady_clock::time_point m_trayDeadline;
};
