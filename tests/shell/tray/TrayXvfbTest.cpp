#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/Inbox.h"
#include "engine/TriageModel.h"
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

// The tray icon in a real XEmbed tray on the virtual display: it sits in the tray, says the count,
// opens its panel under itself, and plays its animation when files arrive.
TEST(TrayXvfb, TheIconSitsInAnXEmbedTrayAndFollowsTheCount)
{
    QProcess panel;
    panel.start("trayer",
        {"--edge", "top", "--align", "right", "--widthtype", "request", "--height", "32", "--SetDockType",
            "true", "--expand", "true"});
    if (!panel.waitForStarted(waitBudget(3000)))
        GTEST_SKIP() << "trayer is not installed";
    const struct Stop
    {
        QProcess& process;
        ~Stop()
        {
            process.kill();
            process.waitForFinished();
        }
    } stop {panel};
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
    // trayer stands in the top right corner of the screen.
    const QRect corner(QGuiApplication::primaryScreen()->geometry().right() - 95, 0, 96, 40);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, corner.x(), corner.y(), corner.width(), corner.height())
        .scaled(corner.size() * 4)
        .save(artefactFolder() + "/tray-icon-xembed.png");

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
