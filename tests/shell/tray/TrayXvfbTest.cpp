#include "TestSupport.h"
#include "app/AppModel.h"
#include "app/Inbox.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "platform/Preferences.h"
#include "shell/tray/Tray.h"

#include <QGuiApplication>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScreen>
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
    if (!panel.waitForStarted(3000))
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
    ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10'000));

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
    ASSERT_TRUE(QTest::qWaitFor([&] { return inbox.isSettled() && inbox.count() == 2; }, 10'000));

    QQmlEngine engine;
    Tray tray(engine, &inbox);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tray.icon().geometry().isValid(); }, 10'000));
    const QRect area = tray.icon().geometry();
    EXPECT_EQ(tray.icon().toolTip(), "2 new files to sort");
    EXPECT_FALSE(tray.animation().isRunning()) << "the count first shown plays nothing";
    QTest::qWait(200);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, area.x() - 40, 0, area.width() + 80, area.bottom() + 8)
        .save(artefactFolder() + "/tray-icon-xembed.png");

    tray.togglePanel();
    ASSERT_NE(tray.panel(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(tray.panel()));
    EXPECT_GE(tray.panel()->y(), area.bottom()) << "under the icon at the top of the screen";
    tray.hidePanel();

    writeFile(source.path + "/third.pdf", "pdf");
    awaitTask(app.triageModel(source.id)->rescan(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return inbox.count() == 3; }, 5000));
    EXPECT_TRUE(tray.animation().isRunning());
    EXPECT_EQ(tray.icon().toolTip(), "3 new files to sort");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !tray.animation().isRunning(); }, 2000));
}
