#pragma once

#include "model/AppState.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TriageModel;

// Prints "BENCH <name> ratio=<ours/ref> ours=<ours><unit> ref=<ref><unit>".
void printBench(const QString& name, double ours, double reference, const QString& unit);
// Prints "BENCH <name> skipped: <why>", for a comparison that can't run here.
void printBenchSkipped(const QString& name, const QString& why);

// The median wall time of `runs` calls, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()>& work);
// The median of the values (the upper one of an even count).
double medianOf(std::vector<double> values);

// The wall time of running a program to its end, in milliseconds; -1 when it failed.
double commandMilliseconds(const QString& program, const QStringList& arguments);

// Writes `size` bytes of incompressible contents, quickly; false when the file can't be written.
bool writeNoise(const QString& path, qint64 size, quint64 seed = 0x9E3779B97F4A7C15ull);

// A state with one project, "Acme" in `folder`, past the first run.
AppState benchState(const QString& folder);

// The deck with the flight layer over it, in a window of its own. The view is compiled when this
// is made, so that a timed first frame holds only the work of showing the cards.
class DeckWindow
{
public:
    DeckWindow();
    // Null (with the reason printed) when the view can't be made.
    std::unique_ptr<QQuickWindow> show(TriageModel* model);
    // Whether a frame was drawn within the time.
    static bool waitForFrame(QQuickWindow* window, int milliseconds);

private:
    QQmlEngine m_engine;
    QQmlComponent m_component {&m_engine};
};
