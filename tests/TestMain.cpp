#include "OwnMounts.h"
#include "TestSupport.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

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
