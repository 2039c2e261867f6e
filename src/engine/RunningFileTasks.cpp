/*
 * Keeps one process-wide count of live scopes: constructing a Scope raises it, destroying one
 * lowers it, and both emit countChanged.
 */
#include "engine/RunningFileTasks.h"

RunningFileTasks& RunningFileTasks::shared()
{
    static RunningFileTasks tasks;
    return tasks;
}

RunningFileTasks::Scope::Scope()
{
    RunningFileTasks& tasks = shared();
    ++tasks.m_count;
    emit tasks.countChanged();
}

RunningFileTasks::Scope::~Scope()
{
    RunningFileTasks& tasks = shared();
    --tasks.m_count;
    emit tasks.countChanged();
}
