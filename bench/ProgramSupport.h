#pragma once

#include "TestSupport.h"
#include "platform/GraphicsWarmUp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class AppModel;
class QQmlApplicationEngine;
class QQuickWindow;
class Scenes;
class TriageModel;

// A temporary home for the whole program: VARNHOLT_HOME, HOME and the XDG folders point into it,
// and batching is off so that every file is a card of its own. Made before the application.
class ProgramHome
{
public:
    ProgramHome();

    QString downloads() const { return m_environment.root() + "/Downloads"; }
    QString projectFolder() const { return m_environment.root() + "/Projects/Acme"; }

    // Fills Downloads with `pictures` pictures (1200×800) and then `notes` small text files, and
    // saves a state with that one source and one project, Acme, in slot 1.
    void fill(int pictures, int notes) const;

private:
    TestEnvironment m_environment;
};

// The program as `varnholt` runs it, in this process: the application model, the engine and the
// scenes, with its main window shown on the display.
class RunningProgram
{
public:
    RunningProgram();
    ~RunningProgram();

    // Waits until the first scan has put `cards` cards on the deck and the window has drawn them;
    // false (with the reason printed) when that took longer than a minute.
    bool waitForDeck(int cards);
    // Waits until `milliseconds` pass without a frame (entry animations, thumbnails arriving),
    // at most `budget` milliseconds in all.
    void waitForStillness(int milliseconds, int budget);

    TriageModel* triage() const;
    QQuickWindow* mainWindow() const;
    // Frames drawn by any of the program's windows since it started.
    int frames() const { return *m_frames; }

private:
    GraphicsWarmUp m_graphics;
    std::unique_ptr<AppModel> m_model;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    std::unique_ptr<Scenes> m_scenes;
    std::shared_ptr<int> m_frames = std::make_shared<int>(0);
};

// Runs the event loop for that long without polling, so the wait itself costs nothing.
void idleFor(int milliseconds);

// Makes `count` small text files, "Notes 00000.txt" on, quickly.
void makeNotes(const QString& folder, int count);
// The files in the folder, hidden ones too.
int filesIn(const QString& folder);
// Runs a program to its end while this process's event loop goes on; false when it failed.
bool runBeside(const QString& program, const QStringList& arguments, int budget);
// Gives the window the keyboard through the X server (xdotool); false when it never took it.
bool focusWindow(QQuickWindow* window);
// Has the X server type `key` `count` times, `interval` milliseconds apart, into the focused
// window (xdotool); false when that failed.
bool typeKeys(const QString& key, int count, int interval);

// This process's resident memory and its CPU time (user and system), from the kernel.
double residentMegabytes();
double cpuSeconds();
