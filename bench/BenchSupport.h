#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Prints "BENCH <name> ratio=<ours/ref> ours=<ours><unit> ref=<ref><unit>".
void printBench(const QString& name, double ours, double reference, const QString& unit);

// The median wall time of `runs` calls, in milliseconds.
double medianMilliseconds(int runs, const std::function<void()>& work);

// The wall time of running a program to its end, in milliseconds; -1 when it failed.
double commandMilliseconds(const QString& program, const QStringList& arguments);

// Writes `size` bytes of incompressible contents, quickly; false when the file can't be written.
bool writeNoise(const QString& path, qint64 size, quint64 seed = 0x9E3779B97F4A7C15ull);
