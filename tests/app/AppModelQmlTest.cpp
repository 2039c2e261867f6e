/*
 * Checks that QML reaches the running AppModel as a singleton, by binding a property to it in an
 * inline component and reading the value back.
 */
#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

TEST(AppModelQml, ViewsReadTheProgramsModelAsASingleton)
{
    TestEnvironment environment;
    AppState state;
    state.onboarded = false;
    // Built before the component, because the binding reads the model when the object is created.
    AppModel app(state);

    QQmlEngine engine;
    QmlWarnings warnings(engine);
    QQmlComponent component(&engine);
    component.setData(
        "import QtQml\nimport Varnholt.Core\nQtObject { property bool onboarding: AppModel.isOnboarding }",
        QUrl("inline.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_TRUE(object->property("onboarding").toBool());
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}
