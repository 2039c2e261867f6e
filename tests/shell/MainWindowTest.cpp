#include "QmlWarnings.h"
#include "TestSupport.h"
#include "shell/VarnholtApp.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindow, LoadsWithoutWarningsAtItsDefaultSize)
{
    QQmlApplicationEngine engine;
    QmlWarnings warnings(engine);
    ASSERT_TRUE(VarnholtApp::loadWindows(engine));

    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);

    EXPECT_EQ(window->title(), "Varnholt");
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->size(), QSize(1240, 840));
    EXPECT_EQ(window->minimumSize(), QSize(1000, 680));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}
