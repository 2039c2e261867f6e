#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

// What a screen reader finds on the main screens of the real program: every control on screen has
// a name, and the texts that say where the person is are readable.
namespace {

// Runs the program on this display with a session and accessibility bus of its own; true when no
// showing control is unnamed and every one of `names` was found.
bool readsWell(const QStringList& names)
{
    QProcess check;
    check.setProcessChannelMode(QProcess::ForwardedChannels);
    check.start("dbus-run-session",
        QStringList {"--", "/usr/bin/python3", ACCESSIBLE_NAMES_SCRIPT, QString::number(waitBudget(20'000) / 1000),
            qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath()) + "/bin/varnholt"}
            + names);
    return check.waitForFinished(waitBudget(60'000)) && check.exitStatus() == QProcess::NormalExit
        && check.exitCode() == 0;
}

} // namespace

TEST(ScreenReader, TheSortingScreenNamesItsControlsSlotsTitleAndCount)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    for (const char* name : {"notes.txt", "hero.png", "acme invoice.pdf"})
        writeFile(downloads + "/" + name, name);
    const QString acmeFolder = environment.root() + "/Projects/Acme";
    QDir().mkpath(acmeFolder);

    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acmeFolder, 0, {}, true, {}, {}}};
    state.save();

    EXPECT_TRUE(readsWell({"Downloads", "3 files", "1 Acme"}));
}

TEST(ScreenReader, TheFirstRunNamesItsControls)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    EXPECT_TRUE(readsWell({"Welcome to Varnholt", "Let’s Tidy Up", "Step 1 of 4"}));
}
