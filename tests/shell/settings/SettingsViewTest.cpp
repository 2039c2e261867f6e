/*
 * Opens the settings window over a model with two sources and checks that its controls, the stored
 * preferences and the model agree. A click changes a value through SettingsKeys, which stores it,
 * and the tests then look at the window, at Preferences, at the recorded sounds or at the scans it
 * set off. SetUp prepares everything but the window; a test calls open() itself, after setting the
 * tab it wants. Calling open() again replaces the window, so item pointers from before are then
 * dangling.
 */
#include "FeedbackRecorder.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "shell/LoginItem.h"
#include "shell/settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The settings window over a model with two sources, with feedback going to recording outputs
// that read the same settings the window writes.
class SettingsTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    FeedbackRecorder feedback;
    // Refers into feedback, so it must be declared after it.
    Preferences& preferences = feedback.preferences();
    std::unique_ptr<AppModel> app;
    // Works on preferences and the model, and as a later member is destroyed before both.
    std::unique_ptr<SettingsKeys> keys;
    QQmlEngine engine;
    QmlWarnings warnings {engine};
    std::unique_ptr<QQuickWindow> window;

    void SetUp() override
    {
        // Removed so that these three read as their defaults, whatever the recorder has stored for
        // them.
        for (const char* key : {"soundEffects", "soundStyle", "haptics"})
            preferences.remove(key);
        AppState state;
        state.onboarded = true;
        // Drops whatever sources a new AppState starts with; the scan counts below expect exactly
        // two.
        state.sources.clear();
        for (const char* name : {"Downloads", "Desktop"}) {
            const QString folder = environment.root() + "/" + name;
            writeFile(folder + "/report.pdf", "report");
            state.sources.append({QUuid::createUuid(), name, folder, "folder"});
        }
        app = std::make_unique<AppModel>(state);
        keys = std::make_unique<SettingsKeys>(preferences, app.get());
        engine.addImportPath("qrc:/");
    }

    void TearDown() override
    {
        // Closed before the check, so that warnings printed while the window is taken down count
        // too.
        window.reset();
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }

    bool open()
    {
        // The old window goes first, so two are never open together. The new one reads its tab
        // from the stored settings, as after closing and reopening.
        window.reset();
        QQmlComponent component(&engine, QUrl("qrc:/Varnholt/SettingsWindow.qml"));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        if (!window)
            return false;
        window->show();
        return QTest::qWaitForWindowExposed(window.get(), waitBudget(eventWait));
    }

    QQuickItem* item(const QString& name) const
    {
        // Only visible items are considered, so nullptr means absent or hidden. The tests use this
        // to check that a row is not shown.
        const QList<QQuickItem*> found = visibleItems(window->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }

    void click(QQuickItem* target) const
    {
        ASSERT_NE(target, nullptr);
        // Doesn't wait afterwards: checks that follow directly rely on the handlers having run
        // within the click.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(target));
    }

    QStringList sectionTitles() const
    {
        QStringList titles;
        for (QQuickItem* section : visibleItems(window->contentItem(), "settingsSection"))
            titles.append(section->property("title").toString());
        return titles;
    }

    QStringList captions() const
    {
        QStringList texts;
        for (QQuickItem* caption : visibleItems(window->contentItem(), "caption"))
            texts.append(caption->property("text").toString());
        return texts;
    }

    void save(const QString& name) const
    {
        // Waits for the window to come to rest, so the picture doesn't catch a half-finished
        // transition.
        EXPECT_TRUE(waitUntil([&] { return isSettled(window.get()); })) << name.toStdString();
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }

    // Waits until no source is scanning; returns how many scans each source started meanwhile.
    QList<int> scansDuring(const std::function<void()>& action)
    {
        QList<TriageModel*> models;
        for (const Source& source : app->state().sources)
            models.append(app->sources().triageModel(source.id));
        const auto idle = [&] {
            return std::none_of(models.begin(), models.end(), [](TriageModel* m) { return m->isScanning(); });
        };
        // Scans begun earlier have to end before the spies are attached, or their signals would be
        // counted as well.
        EXPECT_TRUE(waitUntil(idle));
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (TriageModel* model : models)
            spies.push_back(std::make_unique<QSignalSpy>(model, &TriageModel::isScanningChanged));
        action();
        // Gives a scan that starts with a slight delay time to begin. Without this, idle could
        // hold at once and the scan would be missed.
        QTest::qWait(20);
        EXPECT_TRUE(waitUntil(idle));
        QList<int> counts;
        // A scan signals twice, when it starts and when it ends, so two signals count as one scan.
        for (const auto& spy : spies)
            counts.append(int(spy->count() / 2));
        return counts;
    }
};

} // namespace

TEST_F(SettingsTest, OpensOnGeneralWithTheDefaultsOfEveryKey)
{
    // Read before the window opens, so these are the defaults and not something the window wrote.
    EXPECT_EQ(keys->tab(), "general");
    EXPECT_TRUE(keys->showInMenuBar());
    EXPECT_TRUE(keys->groupRelatedFiles());
    EXPECT_EQ(keys->batchDownloads(), "sitting");
    EXPECT_FALSE(keys->soundEffects());
    EXPECT_EQ(keys->soundStyle(), "notes");
    EXPECT_DOUBLE_EQ(keys->soundVolume(), 0.7);
    EXPECT_TRUE(keys->haptics());

    ASSERT_TRUE(open());
    EXPECT_EQ(window->title(), "Settings");
    EXPECT_EQ(window->width(), 480);
    // Without an updater, General ends after "Login".
    EXPECT_EQ(sectionTitles(), QStringList({"Menu bar", "Login"}));
    EXPECT_TRUE(item("showInMenuBarToggle")->property("checked").toBool());
    EXPECT_FALSE(item("loginToggle")->property("checked").toBool());
    save("settings-general");

    // Each tab's window is as high as its pane.
    QList<int> heights;
    for (const char* tab : {"sorting", "feel"}) {
        click(item(QString("tab-") + tab));
        EXPECT_EQ(keys->tab(), tab);
        heights.append(window->height());
        save(QString("settings-") + tab);
    }
    EXPECT_EQ(sectionTitles(), QStringList({"Sound", "Touch and motion"}));
    EXPECT_EQ(item("styleRow"), nullptr) << "no style while sounds are off";
    EXPECT_EQ(item("volumeRow"), nullptr);
    EXPECT_TRUE(captions().contains("Each slot plays its own note, rising while you're on a roll."));
    EXPECT_TRUE(
        captions().contains("Animations follow your desktop: “Reduce animation” in GNOME’s Accessibility "
                            "settings, or KDE’s animation speed. VARNHOLT_REDUCE_MOTION=1 reduces them "
                            "for Varnholt alone."));
    EXPECT_TRUE(item("hapticsToggle")->property("checked").toBool());
    EXPECT_NE(heights[0], heights[1]);
    // The window takes its height from the pane's implicit height, cut to whole pixels.
    EXPECT_EQ(window->height(), int(window->contentItem()->childItems().first()->implicitHeight()));

    // The loop above ended on "feel", so the captions of the sorting tab need another click.
    click(item("tab-sorting"));
    EXPECT_EQ(sectionTitles(), QStringList({"Cards", "Batches", "Moves log"}));
    EXPECT_TRUE(captions().contains(
        "Files that arrived within 20 minutes of each other travel as one batch. By "
        "website keeps each site's files apart. With no subfolder key pressed, each "
        "file goes to the subfolder that suits it. Press U to split a batch into cards."));
    EXPECT_EQ(item("batchingPicker")->property("currentText").toString(), "Arrived together");
}

// Escape closes the window; while the batching picker is open it closes the picker first.
TEST_F(SettingsTest, EscapeClosesTheWindow)
{
    keys->setTab("sorting");
    ASSERT_TRUE(open());
    QQuickItem* picker = item("batchingPicker");
    ASSERT_NE(picker, nullptr);
    click(picker);
    QObject* popup = picker->property("popup").value<QObject*>();
    // Waits until the popup is fully open, so that the first Escape goes to it and not to the
    // window.
    ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
    QTest::keyClick(window.get(), Qt::Key_Escape);
    // Only when the popup is gone is it certain that the next Escape belongs to the window.
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_TRUE(window->isVisible());

    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(SettingsTest, TheTabShownLastOpensAgainAndAnUnknownOneReadsAsGeneral)
{
    ASSERT_TRUE(open());
    click(item("tab-feel"));
    // Builds a new window without setting a tab; the sound toggle is on the "feel" tab, so finding
    // it shows which tab opened.
    ASSERT_TRUE(open());
    EXPECT_NE(item("soundToggle"), nullptr);

    // Also after a relaunch: the choice is stored.
    EXPECT_EQ(preferences.stringValue("settingsTab"), "feel");
    // A second SettingsKeys over the same preferences plays the part of the relaunched program.
    EXPECT_EQ(SettingsKeys(preferences, app.get()).tab(), "feel");

    // "Feel" with a capital is unknown as well: names are compared case by case. Reading gives
    // "general" but leaves the stored text alone.
    for (const char* stored : {"bogus", "", "Feel"}) {
        preferences.setValue("settingsTab", QString(stored));
        EXPECT_EQ(keys->tab(), "general") << stored;
    }
    ASSERT_TRUE(open());
    EXPECT_NE(item("showInMenuBarToggle"), nullptr);
    keys->setTab("nowhere");
    // Still the last value from the loop above, since setTab() ignores a name that is no tab.
    EXPECT_EQ(preferences.stringValue("settingsTab"), "Feel") << "only tabs are stored";
}

TEST_F(SettingsTest, ChangingGroupingOrBatchingRescansEverySourceOnlyWhenTheValueChanges)
{
    ASSERT_TRUE(open());
    EXPECT_EQ(scansDuring([&] { click(item("tab-sorting")); }), QList<int>({0, 0}))
        << "opening rescans nothing";

    // One scan for each of the two sources.
    EXPECT_EQ(scansDuring([&] { click(item("groupRelatedToggle")); }), QList<int>({1, 1}));
    EXPECT_FALSE(keys->groupRelatedFiles());
    // The click has already switched grouping off, so setting the same value must not start a
    // scan.
    EXPECT_EQ(scansDuring([&] { keys->setGroupRelatedFiles(false); }), QList<int>({0, 0}));

    QQuickItem* picker = item("batchingPicker");
    // Setting currentIndex from code doesn't emit activated, which a combo box sends for a user's
    // choice. The signal is therefore invoked by hand to run the window's handler.
    const auto choose = [&](int index) {
        picker->setProperty("currentIndex", index);
        QMetaObject::invokeMethod(picker, "activated", Q_ARG(int, index));
    };
    EXPECT_EQ(scansDuring([&] { choose(1); }), QList<int>({1, 1}));
    EXPECT_EQ(keys->batchDownloads(), "website");
    EXPECT_EQ(scansDuring([&] { choose(1); }), QList<int>({0, 0}));
    // The setter refuses a name it doesn't know: no scan, and "website" stays.
    EXPECT_EQ(scansDuring([&] { keys->setBatchDownloads("weekly"); }), QList<int>({0, 0}));
    EXPECT_EQ(keys->batchDownloads(), "website");

    // A value stored by hand that names no batching reads as "sitting".
    preferences.setValue("batchDownloads", "weekly");
    EXPECT_EQ(keys->batchDownloads(), "sitting");
}

TEST_F(SettingsTest, SoundChangesPlayTheirPreviews)
{
    keys->setTab("feel");
    ASSERT_TRUE(open());

    click(item("soundToggle"));
    EXPECT_TRUE(keys->soundEffects());
    // Switching sounds on plays a sample at once; switching them off below stays silent.
    EXPECT_EQ(feedback.played(), QStringList({"clear [0, 2, 4, 5]"}));
    ASSERT_NE(item("styleRow"), nullptr);
    save("settings-feel-sound");

    feedback.clear();
    click(item("soundToggle"));
    EXPECT_TRUE(feedback.played().isEmpty());
    EXPECT_EQ(item("styleRow"), nullptr);
    click(item("soundToggle"));
    // Forgets the sample of switching on again, so that the lists below hold only what the style
    // clicks played.
    feedback.clear();

    // Notes to Classic plays the classic clear sound; back to Notes the chord of slots 1, 3 and 5.
    const auto segment = [&](const QString& text) {
        // The segments are children of the picker's first child. An unknown label gives nullptr,
        // which click() reports.
        for (QQuickItem* child : item("stylePicker")->childItems().first()->childItems()) {
            if (child->property("text").toString() == text)
                return child;
        }
        return static_cast<QQuickItem*>(nullptr);
    };
    click(segment("Classic"));
    EXPECT_EQ(keys->soundStyle(), "classic");
    EXPECT_EQ(feedback.soundsPlayed(), QStringList({"Glass"}));
    EXPECT_TRUE(captions().contains(
        "Varnholt's own sounds: Tink when a file lands, Pop for the Trash, Glass when a folder is clear."));
    click(segment("Classic"));
    // The list wasn't cleared since the first click on Classic, so its single entry proves that
    // the second click added none.
    EXPECT_EQ(feedback.soundsPlayed(), QStringList({"Glass"})) << "the chosen style again plays nothing";
    click(segment("Notes"));
    EXPECT_EQ(feedback.played(), QStringList({"clear [0, 2, 4, 5]"}));

    // The volume plays once, when the drag ends, at the volume it ended on.
    feedback.clear();
    QQuickItem* slider = item("volumeSlider");
    ASSERT_NE(slider, nullptr);
    // The volume runs from 0.1 to 1.0, a span of 0.9. The default 0.7 therefore puts the handle at
    // (0.7 - 0.1) / 0.9, two thirds of the width.
    const QPoint handle
        = slider->mapToScene(QPointF(slider->width() * (0.7 - 0.1) / 0.9, slider->height() / 2)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, handle);
    // Moves left in eight steps of 10 pixels, so the slider sees a drag and not a single jump.
    for (int step = 1; step <= 8; ++step)
        QTest::mouseMove(window.get(), handle - QPoint(step * 10, 0));
    EXPECT_TRUE(feedback.played().isEmpty());
    // Read with the button still down: the volume already follows the handle, though nothing has
    // been played.
    const double dragged = keys->soundVolume();
    EXPECT_LT(dragged, 0.6);
    // Let go where the last move ended, 80 pixels to the left, so the release itself changes no
    // value.
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, handle - QPoint(80, 0));
    EXPECT_EQ(feedback.played(), QStringList({"note 2"}));
    EXPECT_DOUBLE_EQ(preferences.doubleValue("soundVolume"), keys->soundVolume());

    // Values outside the range are pulled to its nearer end: 0 becomes 0.1 and 3 becomes 1.0.
    keys->setSoundVolume(0);
    EXPECT_DOUBLE_EQ(keys->soundVolume(), 0.1);
    keys->setSoundVolume(3);
    EXPECT_DOUBLE_EQ(keys->soundVolume(), 1.0);

    feedback.clear();
    click(item("hapticsToggle"));
    EXPECT_FALSE(keys->haptics());
    EXPECT_TRUE(feedback.played().isEmpty());
    EXPECT_TRUE(feedback.soundsPlayed().isEmpty());
}

TEST_F(SettingsTest, OpenAtLoginWritesTheAutostartEntryAndSaysWhatItDoes)
{
    ASSERT_TRUE(open());
    const QString entry = LoginItem::defaultEntryPath();
    // Kept for the whole test, which is fine as long as the window isn't opened anew.
    QQuickItem* toggle = item("loginToggle");
    EXPECT_EQ(toggle->property("caption").toString(),
        "Starts quietly in the menu bar, ready to count new downloads.");

    click(toggle);
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(toggle->property("checked").toBool());

    // The caption depends on this other setting: without the menu bar item, a login start has to
    // open the window.
    click(item("showInMenuBarToggle"));
    EXPECT_FALSE(preferences.boolValue("showInMenuBar"));
    EXPECT_EQ(toggle->property("caption").toString(), "Opens the Varnholt window when you log in.");

    // A refused change says why in red, and the switch stays where the desktop has it.
    click(toggle);
    EXPECT_FALSE(QFile::exists(entry));
    // A folder in the place of the entry makes writing the file fail, which forces the refusal.
    ASSERT_TRUE(QDir().mkpath(entry));
    click(toggle);
    EXPECT_FALSE(toggle->property("checked").toBool());
    EXPECT_TRUE(toggle->property("caption").toString().startsWith("Couldn't change Login Items: "));
    EXPECT_TRUE(toggle->property("captionIsProblem").toBool());
    save("settings-login-problem");

    // With the obstacle gone the same click succeeds, and the red caption has to give way to the
    // normal one.
    ASSERT_TRUE(QDir().rmdir(entry));
    click(toggle);
    EXPECT_TRUE(toggle->property("checked").toBool());
    EXPECT_EQ(toggle->property("caption").toString(), "Opens the Varnholt window when you log in.");
    EXPECT_FALSE(toggle->property("captionIsProblem").toBool());

    // Changed elsewhere meanwhile: seen when the program is active again.
    ASSERT_TRUE(QFile::remove(entry));
    // Another window takes the activity away, because the entry's state is read again when the
    // settings window becomes active. Removing the file alone would change nothing on screen.
    QWindow elsewhere;
    elsewhere.show();
    elsewhere.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !window->isActive(); }));
    window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return !toggle->property("checked").toBool(); }));
}
