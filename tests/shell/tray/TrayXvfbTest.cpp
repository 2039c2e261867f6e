#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/Inbox.h"
#include "engine/TriageModel.h"
#include "model/AppState.h"
#include "model/StoredForm.h"
#include "platform/Preferences.h"
#include "shell/tray/ArrivalAnimation.h"
#include "shell/tray/Tray.h"

#include <QCursor>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The top right corner of the screen, where trayer stands.
QRect trayHostCorner()
{
    return {QGuiApplication::primaryScreen()->geometry().right() - 95, 0, 96, 40};
}

QImage grabTrayHost()
{
    const QRect corner = trayHostCorner();
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height())
        .toImage();
}

} // namespace

// The tray icon in a real XEmbed tray on the virtual display: it sits in the tray, says the count,
// opens its panel under itself, and plays its animation when files arrive.
TEST(TrayXvfb, TheIconSitsInAnXEmbedTrayAndFollowsTheCount)
{
    DisplayHelper panel("trayer", trayHostArguments());
    if (!panel.isRunning())
        GTEST_SKIP() << "trayer is not installed";
    ASSERT_TRUE(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    QTemporaryDir dir;
    const Source source {QUuid::createUuid(), "Downloads", dir.path() + "/Downloads", "folder"};
    writeFile(source.path + "/first.pdf", "pdf");
    writeFile(source.path + "/second.pdf", "pdf");
    AppState state;
    state.onboarded = true;
    state.sources = {source};
    state.lastSeen
        = QMap<QString, QDateTime> {{stored::uuidText(source.id), QDateTime::fromSecsSinceEpoch(0)}};
    AppModel app(state);
    Inbox& inbox = app.inbox();
    ASSERT_TRUE(waitUntil([&] { return inbox.isSettled() && inbox.count() == 2; }));

    QQmlEngine engine;
    Tray tray(engine, &inbox);
    ASSERT_TRUE(waitUntil([&] { return tray.icon().geometry().isValid(); }));
    EXPECT_EQ(tray.icon().toolTip(), "2 new files to sort");
    EXPECT_FALSE(tray.animation().isRunning()) << "the count first shown plays nothing";
    QTest::qWait(200);
    const QRect corner = trayHostCorner();
    grabTrayHost().scaled(corner.size() * 4).save(artefactFolder() + "/tray-icon-xembed.png");

    // Opened by a click on the icon: the panel comes under the pointer, on the screen.
    const QPoint click(corner.right() - 11, 12);
    QCursor::setPos(click);
    tray.togglePanel();
    ASSERT_NE(tray.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tray.panel(), waitBudget(eventWait)));
    const QRect placed = tray.panel()->geometry();
    EXPECT_GT(placed.y(), click.y());
    EXPECT_LE(placed.x(), click.x());
    EXPECT_LE(placed.right(), corner.right());
    tray.hidePanel();

    QSignalSpy frames(&tray.animation(), &ArrivalAnimation::pictureChanged);
    writeFile(source.path + "/third.pdf", "pdf");
    awaitTask(app.sources().triageModel(source.id)->rescan(false));
    ASSERT_TRUE(waitUntil([&] { return inbox.count() == 3; }));
    EXPECT_EQ(tray.icon().toolTip(), "3 new files to sort");
    EXPECT_TRUE(waitUntil([&] { return frames.size() > 1 && !tray.animation().isRunning(); }))
        << frames.size() << " pictures shown";
}

// The real program as it is used: shown at launch, closed through the window manager, left in the
// tray. A file that arrives after that is new: the tray counts it and the source is not stamped
// seen, since nobody is looking at the window.
TEST(TrayXvfb, AFileThatArrivesAfterTheWindowWasClosedWaitsInTheTray)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    const Desktop desktop;
    if (!desktop.missing().isEmpty())
        GTEST_SKIP() << desktop.missing().toStdString();

    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    QDir().mkpath(downloads);
    const Source source {QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"};
    const QString sourceKey = stored::uuidText(source.id);
    const auto lastSeen = [&] {
        return AppState::load()
            .lastSeen.value_or(QMap<QString, QDateTime>())
            .value(sourceKey)
            .toString(Qt::ISODate);
    };
    const QDateTime seen = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    AppState state;
    state.onboarded = true;
    state.sources = {source};
    state.lastSeen = QMap<QString, QDateTime> {{sourceKey, seen}};
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"Downloads"}));
    const QString window = mainWindowOf(varnholt);
    ASSERT_FALSE(window.isEmpty());
    ASSERT_EQ(xdotool({"getactivewindow"}), window) << "the window has the keyboard before it closes";

    // Closed as by its close button: the window manager asks the window to close.
    QProcess::execute("wmctrl", {"-i", "-c", window});
    ASSERT_TRUE(waitUntil([&] { return mainWindowOf(varnholt).isEmpty(); }));
    EXPECT_EQ(varnholt.state(), QProcess::Running) << "the program stays in the tray";
    const QImage emptyTray = grabTrayHost();

    writeFile(downloads + "/invoice.pdf", "pdf");
    // The icon shows the count (and plays its arrival) once the program has the file.
    EXPECT_TRUE(waitUntil([&] { return grabTrayHost() != emptyTray; }, 2 * eventWait))
        << "the tray never changed";
    EXPECT_EQ(lastSeen(), seen.toString(Qt::ISODate));

    // The panel under the icon lists the file as new, and a screen reader finds each of its rows
    // and buttons named.
    const QRect corner = trayHostCorner();
    xdotool({"mousemove", QString::number(corner.right() - 11), "12", "click", "1"});
    EXPECT_TRUE(readsWellNow(varnholt, {"1 new", "invoice.pdf", "Sort Downloads", "Open Varnholt", "Quit"}));
    saveScreen("tray-after-window-closed");
    EXPECT_EQ(lastSeen(), seen.toString(Qt::ISODate));

    // Back in the window, with the keyboard, the source has been looked at.
    ASSERT_TRUE(pressControl(varnholt, "push button", "Sort Downloads"));
    EXPECT_TRUE(waitUntil([&] { return lastSeen() != seen.toString(Qt::ISODate); }));

    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
}
