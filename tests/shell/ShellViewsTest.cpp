#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "motion/Motion.h"
#include "platform/Preferences.h"
#include "platform/Updates.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A window holding one view, as the program's views see it.
std::unique_ptr<QQuickWindow> showView(
    QQmlEngine& engine, const QByteArray& view, const QVariantMap& properties = {})
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Varnholt\nimport Varnholt.Core\n"
                      "Window { width: 480; height: 220; visible: true; color: Theme.window\n"
                      "property alias view: loader.item\n"
                      "Loader { id: loader; anchors.centerIn: parent\n sourceComponent: "
            + view + " } }",
        QUrl("view.qml"));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    EXPECT_TRUE(window) << component.errorString().toStdString();
    if (!window)
        return nullptr;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it)
        window->property("view").value<QObject*>()->setProperty(it.key().toUtf8(), it.value());
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
}

QQuickItem* viewOf(QQuickWindow* window)
{
    return window->property("view").value<QQuickItem*>();
}

} // namespace

TEST(DropSlot, PulsesUnlessMotionIsReduced)
{
    TestEnvironment environment;
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QmlWarnings warnings(engine);
    const auto window = showView(engine, "DropSlot { color: \"#2f7df6\" }");
    ASSERT_TRUE(window);
    QQuickItem* tile = viewOf(window.get());
    EXPECT_GE(tile->height(), 52);

    QTest::qWait(350);
    EXPECT_GT(tile->scale(), 1.0);
    EXPECT_LE(tile->scale(), 1.04);

    Motion::shared().setReduced(true);
    EXPECT_EQ(tile->scale(), 1.0);
    EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/drop-slot.png"));
    QTest::qWait(300);
    EXPECT_EQ(tile->scale(), 1.0);
    Motion::shared().setReduced(false);
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST(ProjectNoticeView, ShowsItsNoticeWithTheButtonsThatApply)
{
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    AppModel app(state);
    QDir().mkpath(environment.root() + "/Work/Client");
    app.makeProjects({environment.root() + "/Work/Client"}, 0, true);

    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QmlWarnings warnings(engine);
    const auto window = showView(engine, "ProjectNoticeView { }");
    ASSERT_TRUE(window);
    QObject* banner = viewOf(window.get())->property("banner").value<QObject*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("text").toString(), app.projectNotice()->text);
    EXPECT_TRUE(banner->property("canEdit").toBool());
    EXPECT_TRUE(banner->property("canUndo").toBool());
    EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/project-notice.png"));

    // The pointer resting on the banner holds it.
    QTest::mouseMove(window.get(), viewOf(window.get())->mapToScene(QPointF(20, 10)).toPoint());
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner->property("isHovering").toBool(); }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST(UpdatesSettingsSection, ShowsAndWritesTheAutomaticCheckFlag)
{
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    AppModel app(state);
    Preferences preferences(environment.root() + "/settings.ini");
    Updates updates({"file:///nowhere/feed", "a2V5"}, preferences);

    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QmlWarnings warnings(engine);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQuick\nimport Varnholt\nimport Varnholt.Core\n"
        "Window { id: window; width: 480; height: 200; visible: true; color: Theme.window\n"
        "required property Updates updates\n"
        "UpdatesSettingsSection { anchors.fill: parent; anchors.margins: 20; updates: window.updates } }",
        QUrl("section.qml"));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{"updates", QVariant::fromValue(&updates)}})));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/updates-settings-section.png"));

    QQuickItem* box = nullptr;
    for (QQuickItem* item : window->findChildren<QQuickItem*>()) {
        if (item->property("text").toString() == "Check for updates automatically"
            && item->property("checked").isValid())
            box = item;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->property("checked").toBool());
    QTest::mouseClick(
        window.get(), Qt::LeftButton, {}, box->mapToScene(QPointF(10, box->height() / 2)).toPoint());
    EXPECT_TRUE(updates.automaticallyChecks());
    EXPECT_TRUE(box->property("checked").toBool());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST(AppModelSingleton, ViewsSeeTheProgramsOneModel)
{
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    AppModel app(state);

    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Varnholt.Core\nQtObject { property QtObject model: AppModel }",
        QUrl("model.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("model").value<QObject*>(), &app);
    EXPECT_EQ(AppModel::instance(), &app);
}

TEST(UpdateAlert, TellsWhatACheckFound)
{
    TestEnvironment environment;
    Preferences preferences(environment.root() + "/settings.ini");
    Updates updates({"file:///nowhere/feed", "a2V5"}, preferences);

    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QmlWarnings warnings(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport QtQuick.Controls\nimport Varnholt\nimport Varnholt.Core\n"
                      "ApplicationWindow { id: window; width: 640; height: 300; visible: true\n"
                      "required property Updates updates\n"
                      "property alias alert: alert\n"
                      "UpdateAlert { id: alert; updates: window.updates } }",
        QUrl("alert.qml"));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{"updates", QVariant::fromValue(&updates)}})));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QObject* alert = window->property("alert").value<QObject*>();

    emit updates.updateAvailable("2.0.0", QUrl("https://example.org/varnholt/2.0.0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), "A new version of Varnholt is available");
    EXPECT_EQ(alert->property("page").toUrl(), QUrl("https://example.org/varnholt/2.0.0"));
    EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/update-alert.png"));
    QMetaObject::invokeMethod(alert, "close");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alert->property("visible").toBool(); }));

    emit updates.checkFailed("Couldn't check for updates: The update feed can't be read.");
    ASSERT_TRUE(QTest::qWaitFor([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("page").toUrl(), QUrl());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}
