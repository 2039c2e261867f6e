#include "OwnMounts.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <ctime>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

// What a test sees of the machine, the same on every one: a screen of a desktop's size, local time
// in a zone an hour off UTC that keeps daylight saving, and full motion whatever the desktop's
// setting. A child process inherits them.
void fixSurroundings(const QString& folder)
{
    // The offscreen platform's own screen is 800 by 800, smaller than the windows' minimums.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        const QString screen = writeFile(folder + "/offscreen-screen.json",
            R"({"screens": [{"name": "offscreen", "x": 0, "y": 0, "width": 1600, "height": 1000,)"
            R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screen));
    }
    // A rule rather than a zone's name, which would need the zone database.
    if (!qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        ::tzset();
    }
    if (!qEnvironmentVariableIsSet("VARNHOLT_REDUCE_MOTION"))
        qputenv("VARNHOLT_REDUCE_MOTION", "0");
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsSet("VARNHOLT_TEST_CHILD")) {
        // A child keeps the folders its parent test made for it.
        QApplication application(argc, argv);
        return *runChildWork();
    }
    // Every test process gets its own home, data and config folders, so no test can touch the
    // user's real files or settings.
    TestEnvironment environment;
    fixSurroundings(environment.root());
    // A picture drawn in a preview helper takes real time, the longer the busier the machine: the
    // helpers have longer, here and in every program a test starts.
    qputenv("VARNHOLT_PREVIEWS_BUDGET_MS", QByteArray::number(qint64(testPreviewBudget().count())));
    // No test sees a drive it did not make, nor does a program it starts: they read a mount table
    // without the drives plugged into this machine.
    qputenv("VARNHOLT_MOUNT_TABLE", QFile::encodeName(environment.root() + "/mountinfo"));
    writeOwnMountTable();
    useOwnMounts();
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
