#pragma once

#include <QObject>

// The file tasks of every sorting model still moving, trashing or restoring files, those of
// models already gone included. Quitting waits until the count is 0, so that every move has been
// finished and written to the moves log. Main thread only.
class RunningFileTasks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    static RunningFileTasks& shared();

    int count() const { return m_count; }

    // Held by a task for as long as it runs.
    class Scope
    {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

signals:
    void countChanged();

private:
    int m_count = 0;
};
