/*
 * Loads single QML views into a small real window and checks them through their properties, their
 * pixels and simulated mouse input. The fixture wraps a snippet of QML in an ApplicationWindow,
 * waits until it is exposed and hands back the item under test; the tests then change the model,
 * the updater or the shared motion setting and wait for the view to follow. QML warnings are
 * collected from the engine throughout, and a single one fails the test at its end.
 */
#include "QmlWarnings.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "motion/Motion.h"
#include "platform/Preferences.h"
#include "platform/Updates.h"

#include <QAccessible>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

// One view of the program in a window of its own, over a model with no sources.
class ViewTest : public ::testing::Test
{
protected:
    // The order of these members matters. The home comes first because the settings file lies in
    // it, and the window comes last so that it is destroyed first, while the engine and the
    // updater it uses still exist.
    TestEnvironment environment;
    AppModel app {onboarded()};
    Preferences preferences {environment.root() + "/settings.ini"};
    Updates updates {{"file:///nowhere/feed", "a2V5"}, preferences};
    QQmlEngine engine;
    QmlWarnings warnings {engine};
    std::unique_ptr<QQuickWindow> window;

    static AppState onboarded()
    {
        AppState state;
        state.onboarded = true;
        return state;
    }

    void SetUp() override { engine.addImportPath("qrc:/"); }

    // Runs before the members are destroyed, so it covers warnings from loading and use, but not
    // those from tearing the window down.
    void TearDown() override
    {
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }

    // `content` is the window's content; the window's `updates` is this test's updater, and the
    // item with the id "view" is the one under test.
    QObject* show(const QByteArray& content)
    {
        // The snippet has to contain an item with the id "view", since the window's own property
        // binds to it. On a QML error the message is recorded as a failure and null is returned,
        // so callers assert on the result before using it.
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport Varnholt\nimport Varnholt.Core\n"
                          "ApplicationWindow { id: window; width: 480; height: 220; visible: true\n"
                          "required property Updates updates\n"
                          "property QtObject shown: view\n"
                + content + "\n}",
            QUrl("view.qml"));
        // A required property must have its value at creation, so the updater is passed in here
        // and not set afterwards. The fixture owns the window; a second call would replace the
        // first one and invalidate its items.
        window.reset(qobject_cast<QQuickWindow*>(
            component.createWithInitialProperties({{"updates", QVariant::fromValue(&updates)}})));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        if (!window || !QTest::qWaitForWindowExposed(window.get(), waitBudget(eventWait)))
            return nullptr;
        return window->property("shown").value<QObject*>();
    }

    // Needs a window from show(), which it uses without a check.
    void save(const QString& name) const
    {
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }
};

} // namespace

TEST_F(ViewTest, TheDropSlotPulsesUnlessMotionIsReduced)
{
    auto* tile = qobject_cast<QQuickItem*>(
        show("DropSlot { id: view; anchors.centerIn: parent; color: \"#2f7df6\" }"));
    ASSERT_NE(tile, nullptr);
    EXPECT_GE(tile->height(), 52);

    EXPECT_TRUE(waitUntil([&] { return tile->scale() > 1.0; }));
    EXPECT_LE(tile->scale(), 1.04);

    // The setting is shared by the whole process, so it is put back at the end. No fatal assertion
    // stands between the two calls, so the reset is reached even when an expectation fails.
    Motion::shared().setReduced(true);
    EXPECT_EQ(tile->scale(), 1.0);
    save("drop-slot");
    // Time enough for a pulse still running to show itself: the scale must stay at 1, not merely
    // pass through it.
    QTest::qWait(300);
    EXPECT_EQ(tile->scale(), 1.0);
    Motion::shared().setReduced(false);
}

// Its border is dashed 5 on, 4 off along the straight top edge, whatever the line's width.
TEST_F(ViewTest, TheDropSlotsDashesAreFiveOnFourOff)
{
    // Still, so that the edge stays on its row of pixels.
    Motion::shared().setReduced(true);
    // Resets the shared setting on every way out, including the early return of a failed ASSERT.
    const struct Restore
    {
        ~Restore() { Motion::shared().setReduced(false); }
    } restore;
    auto* tile = qobject_cast<QQuickItem*>(
        show("DropSlot { id: view; anchors.centerIn: parent; width: 300; color: \"#2f7df6\" }"));
    ASSERT_NE(tile, nullptr);
    const QPoint origin = tile->mapToScene(QPointF(0, 0)).toPoint();
    QImage drawn;
    // Dashed once the border is painted: some of the top edge is darker than the fill.
    const auto dashes = [&] {
        // Scans one row of pixels just below the tile's top, leaving out 18 at each end for the
        // corners. A pixel belongs to a dash when it is over 30 lightness steps darker than the
        // fill, which is sampled mid-width and 6 down, and only the first pixel of a dash is
        // noted.
        drawn = window->grabWindow();
        const QColor fill = drawn.pixelColor(origin + QPoint(150, 6));
        QList<int> starts;
        bool inDash = false;
        for (int x = 18; x < 300 - 18; ++x) {
            const QColor pixel = drawn.pixelColor(origin + QPoint(x, 1));
            const bool dash = pixel.lightness() < fill.lightness() - 30;
            if (dash && !inDash)
                starts.append(x);
            inDash = dash;
        }
        return starts;
    };
    QList<int> starts;
    ASSERT_TRUE(waitUntil([&] { return (starts = dashes()).size() > 10; }));
    // The mean distance between dash starts: 20, 29 and 38 give (38 - 20) / 2 = 9, that is 5 on
    // and 4 off. If the scan begins inside a dash, its start is noted up to 4 pixels late, which
    // over ten or more periods shifts the mean by at most 0.4. The wait for more than 10 starts
    // also keeps the divisor above zero.
    const double period = double(starts.last() - starts.first()) / (starts.size() - 1);
    EXPECT_NEAR(period, 9, 0.5);
    drawn.save(artefactFolder() + "/drop-slot-dashes.png");
}

TEST_F(ViewTest, TheNoticeBannerShowsTheButtonsThatApply)
{
    QDir().mkpath(environment.root() + "/Work/Client");
    awaitTask(app.projects().makeProjects({environment.root() + "/Work/Client"}, 0, true));
    auto* view = qobject_cast<QQuickItem*>(show("ProjectNoticeView { id: view; anchors.centerIn: parent }"));
    ASSERT_NE(view, nullptr);
    QObject* banner = view->property("banner").value<QObject*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->property("text").toString(), app.projects().projectNotice()->text);
    EXPECT_TRUE(banner->property("canEdit").toBool());
    EXPECT_TRUE(banner->property("canUndo").toBool());
    save("project-notice");

    // The pointer resting on the banner holds it.
    QTest::mouseMove(window.get(), view->mapToScene(QPointF(20, 10)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return banner->property("isHovering").toBool(); }));
}

TEST_F(ViewTest, TheUpdatesSectionShowsAndWritesTheAutomaticCheckFlag)
{
    ASSERT_NE(show("UpdatesSettingsSection { id: view; x: 20; y: 20; width: parent.width - 40; "
                   "updates: window.updates }"),
        nullptr);
    save("updates-settings-section");

    QQuickItem* box = nullptr;
    // The text alone could also match a label inside the control, so the item must have a checked
    // property too.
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
}

TEST_F(ViewTest, TheUpdateAlertTellsWhatACheckFound)
{
    QObject* alert = show("UpdateAlert { id: view; updates: window.updates }");
    ASSERT_NE(alert, nullptr);

    emit updates.updateAvailable("2.0.0", QUrl("https://example.org/varnholt/2.0.0"));
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), "A new version of Varnholt is available");
    EXPECT_EQ(alert->property("page").toUrl(), QUrl("https://example.org/varnholt/2.0.0"));
    save("update-alert");
    // The first alert has to be gone before the next signal, or the wait for "opened" could be met
    // by the old one. The page must then be empty, not left over from the update found before.
    QMetaObject::invokeMethod(alert, "close");
    ASSERT_TRUE(waitUntil([&] { return !alert->property("visible").toBool(); }));

    emit updates.checkFailed("Couldn't check for updates: The update feed can't be read.");
    ASSERT_TRUE(waitUntil([&] { return alert->property("opened").toBool(); }));
    EXPECT_EQ(alert->property("page").toUrl(), QUrl());
}

TEST_F(ViewTest, ViewsSeeTheProgramsOneModel)
{
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Varnholt.Core\nQtObject { property QtObject model: AppModel }",
        QUrl("model.qml"));
    std::unique_ptr<QObject> object(component.create());
    ASSERT_TRUE(object) << component.errorString().toStdString();
    EXPECT_EQ(object->property("model").value<QObject*>(), &app);
}

// The digits of a count that change roll, up as it rises and down as it falls (always up for a
// count that does not count down); the others stay still.
TEST_F(ViewTest, ACountRollsTheDigitsThatChange)
{
    QObject* count = show("RollingCount { id: view; value: 19; suffix: \" left\" }");
    ASSERT_NE(count, nullptr);
    // The digits' places, units first.
    const auto places = [&] {
        // Walks the whole item tree and takes each visible item with a roll property as a digit's
        // place. Hidden ones are left out, so 9 has one place even after 11 had two.
        QList<QQuickItem*> found;
        QList<QQuickItem*> pending {qobject_cast<QQuickItem*>(count)};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            if (item->property("roll").isValid() && item->isVisible())
                found.append(item);
            pending.append(item->childItems());
        }
        std::sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->property("index").toInt() < b->property("index").toInt();
        });
        return found;
    };
    // Writes one letter per place, r while its roll is below 1. Prepending puts the units last, so
    // the text reads like the number: 20 to 21 gives "-r", 21 to 11 gives "r-".
    const auto rolling = [&] {
        QString said;
        for (QQuickItem* place : places())
            said.prepend(place->property("roll").toDouble() < 1 ? QChar('r') : QChar('-'));
        return said;
    };
    const auto settled = [&] { return waitUntil([&] { return !rolling().contains('r'); }); };

    struct Step
    {
        int value;
        bool countsDown;
        QString rolls;
        int direction;
    };
    // Each step starts from the value before it, the first from 19, so their order matters. The
    // last goes from 9 down to 8 with countsDown off and therefore still rolls up.
    for (const Step& step : {Step {20, true, "rr", 1}, Step {21, true, "-r", 1}, Step {11, true, "r-", -1},
             Step {9, true, "r", -1}, Step {8, false, "r", 1}}) {
        // A roll left over from the step before would be read as part of this one. The flag is set
        // ahead of the value so that it already holds when the digits change, and the rolls are
        // read at once, before they can finish.
        ASSERT_TRUE(settled());
        count->setProperty("countsDown", step.countsDown);
        count->setProperty("value", step.value);
        EXPECT_EQ(rolling(), step.rolls) << step.value;
        EXPECT_EQ(count->property("direction").toInt(), step.direction) << step.value;
    }
    ASSERT_TRUE(settled());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(count)->text(QAccessible::Name), "8 left");
}
