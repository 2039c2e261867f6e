// Apart from TestSupport.cpp, which the benchmarks build too: they have no test framework to link.
#include "TestSupport.h"
#include <QCoreApplication>
#include <QHash>
#include <QProcess>
#include <gtest/gtest.h>

::testing::AssertionResult childKilled(const char* name, const QHash<QString, QString>& settings, int budget)
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("VARNHOLT_TEST_CHILD", name);
    // Inserted last, so a setting replaces an inherited variable of the same name.
    for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
        environment.insert(setting.key(), setting.value());
    child.setProcessEnvironment(environment);
    // Runs this same test program again without arguments; only the environment tells the child
    // what it is.
    child.start(QCoreApplication::applicationFilePath(), {});
    if (!child.waitForFinished(waitBudget(budget)))
        return ::testing::AssertionFailure() << "the child " << name << " didn't end";
    // Only an abnormal end, such as death by a signal, counts as killed: a child that exits by
    // itself fails the check, whatever its exit code.
    if (child.exitStatus() != QProcess::CrashExit)
        return ::testing::AssertionFailure() << "the child " << name << " ended with " << child.exitCode()
                                             << ": " << child.readAllStandardError().constData();
    return ::testing::AssertionSuccess();
}
