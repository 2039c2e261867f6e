/*
 * Drives the first run in the real main window, sending keys to the scene and reading results from
 * the onboarding model, the practice deck and the application behind them. Each fixture test
 * begins with show(), which sets the window pointer that the lookup helpers dereference. The deck
 * appears with the practice page, so tests wait for it before using it, and they wait for a card
 * to land before the next key is meant to count. Screenshots are saved along the way but not
 * compared. The last test checks the backdrop's colours without a window.
 */
#include "FeedbackRecorder.h"
#include "MainWindowScene.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "cards/FrameStore.h"
#include "model/MoveRecord.h"
#include "motion/Motion.h"
#include "onboarding/OnboardingBackdrop.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/PracticeDeck.h"
#include "platform/Preferences.h"

#include <QDir>
#include <QDirIterator>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The declaration order matters: the settings file and both standard folders live inside the
// environment, and the scene is built after them and destroyed before them. The window pointer is
// borrowed from the scene and stays null until show() has run.
class OnboardingViewTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    Preferences preferences {environment.root() + "/settings.ini"};
    QString downloads = folder(QDir::homePath() + "/Downloads");
    QString desktop = folder(QDir::homePath() + "/Desktop");
    MainWindowScene scene {preferences};
    QQuickWindow* window = nullptr;

    static QString folder(const QString& path)
    {
        QDir().mkpath(path);
        return path;
    }

    // The main window on a first run over the given state, at its smallest size.
    bool show(AppState state, QSize size = {1000, 680})
    {
        // The state is taken by value and forced into a first run, so callers fill in just the
        // sources and projects they need.
        state.onboarded = false;
        if (!scene.show(state))
            return false;
        window = scene.window;
        window->resize(size);
        window->requestActivate();
        // An exposed window is not enough, because the tests use onboarding() right after this
        // returns.
        return waitUntil([&] { return window->isExposed() && onboarding(); });
    }

    OnboardingModel* onboarding() const { return window->findChild<OnboardingModel*>(); }
    PracticeDeck* deck() const { return window->findChild<PracticeDeck*>(); }
    // Returns null when no item is found, and the first one when several share the name, as the
    // folder tiles do.
    QQuickItem* item(const QString& name) const
    {
        const QList<QQuickItem*> found = visibleItems(window->contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }

    void save(const QString& name) const
    {
        // Gives running transitions time to settle before the grab; with reduced motion 100 ms is
        // enough instead of 900.
        QTest::qWait(Motion::shared().reduced() ? 100 : 900);
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }

    void key(int qtKey, const QString& text = {})
    {
        QTest::keyClick(window, Qt::Key(qtKey), Qt::NoModifier);
        static_cast<void>(text);
    }

    void waitForLanding()
    {
        // A missing deck counts as not landed yet. An empty flight id also holds before a card
        // takes off, so passing this wait does not prove that the last key did anything.
        ASSERT_TRUE(waitUntil([&] { return deck() && deck()->flightID().isEmpty(); }));
    }

    // Every file under a folder with its contents, to compare before and after.
    static QMap<QString, QByteArray> snapshot(const QString& root)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(
            root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Folders get a marker as their contents, so an added or removed empty folder shows up
            // in the comparison too.
            files.insert(path, QFileInfo(path).isDir() ? QByteArray("<folder>") : readFile(path));
        }
        return files;
    }
};

} // namespace

TEST_F(OnboardingViewTest, WalksEveryPageWithoutWarnings)
{
    writeFile(downloads + "/report.pdf", "r");
    writeFile(downloads + "/movie.mkv.part", "m");
    AppState state;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    ASSERT_TRUE(show(state));
    OnboardingModel* model = onboarding();
    EXPECT_EQ(model->stepCount(), 4);
    EXPECT_NE(item("welcomeTitle"), nullptr);
    save("onboarding-welcome");

    key(Qt::Key_Return);
    ASSERT_EQ(model->step(), OnboardingModel::Folders) << "Return is Let’s Tidy Up";
    // The test starts no count itself, so it waits for the one started by the application. The
    // result is 1 because the unfinished movie.mkv.part is no card.
    ASSERT_TRUE(waitUntil([&] { return model->folderChoices().first().count == 1; }));
    save("onboarding-folders");

    key(Qt::Key_Return);
    ASSERT_EQ(model->step(), OnboardingModel::ProjectPage);
    model->setProjectName("Brand refresh");
    awaitTask(model->chooseProjectFolderPath(folder(environment.root() + "/Work/Brand")));
    model->applyTemplate("standard");
    save("onboarding-project");
    model->setColorIndex(4);
    // Downloads is a sorted folder, so making the project is refused and the page stays open with
    // its problem for the screenshot.
    awaitTask(model->chooseProjectFolderPath(downloads));
    model->applyTemplate("none");
    awaitTask(model->makeProject());
    save("onboarding-project-problem");
    EXPECT_EQ(model->step(), OnboardingModel::ProjectPage);

    // The page can be left without a project. The draft has no roles at this point, yet 1 waits
    // for a letter below, so the deck practises with a different project that has subfolders.
    model->next();
    ASSERT_EQ(model->step(), OnboardingModel::Practice);
    ASSERT_TRUE(waitUntil([&] { return deck() != nullptr; }));
    save("onboarding-practice");
    key(Qt::Key_1);
    EXPECT_TRUE(deck()->isPending());
    save("onboarding-practice-pending");
    // The three cards go three ways: 1 and A file the first, Return accepts the suggestion for the
    // second, and Backspace tosses the duplicate. That leaves two filed. The waits in between are
    // needed because keys that act on a card have no effect while one is flying.
    key(Qt::Key_A);
    waitForLanding();
    key(Qt::Key_Return);
    waitForLanding();
    key(Qt::Key_Backspace);
    waitForLanding();
    EXPECT_TRUE(deck()->isFinished());
    EXPECT_EQ(deck()->filed(), 2);
    save("onboarding-practice-done");

    key(Qt::Key_Return);
    EXPECT_FALSE(scene.app->isOnboarding()) << "Return is Start Sorting once the deck is done";
    EXPECT_EQ(scene.app->state().sources.size(), 1);
}

// With six folders and the add tile the row is wider than the smallest window: tiles wrap onto
// rows that scroll, and the keyboard brings each one into sight.
TEST_F(OnboardingViewTest, EveryFolderTileCanBeReachedInTheSmallestWindow)
{
    AppState state;
    for (const char* name : {"Inbox", "Scans", "Exports", "Mail"})
        state.sources.append({QUuid::createUuid(), name, folder(environment.root() + "/" + name), "folder"});
    ASSERT_TRUE(show(state));
    onboarding()->next();
    ASSERT_TRUE(waitUntil([&] { return item("addFolderTile") != nullptr; }));
    auto* tiles = item("folderTiles");
    ASSERT_NE(tiles, nullptr);
    QList<QQuickItem*> all = visibleItems(window->contentItem(), "folderTile");
    // Four sources plus the offered Downloads and Desktop make six tiles; the add tile has a name
    // of its own and is appended below.
    ASSERT_EQ(all.size(), 6);
    all.append(item("addFolderTile"));
    save("onboarding-folders-many");
    for (QQuickItem* tile : all) {
        tile->forceActiveFocus();
        QRectF shown;
        QRectF place;
        // Both rectangles are measured again on each poll because the row may still be scrolling
        // towards the focused tile. They are declared outside the lambda so that the failure
        // message can print the last positions.
        const auto inSight = [&] {
            shown = tiles->mapRectToScene(QRectF(0, 0, tiles->width(), tiles->height()));
            place = tile->mapRectToScene(QRectF(0, 0, tile->width(), tile->height()));
            return shown.contains(place) && place.left() >= 0 && place.right() <= window->width();
        };
        EXPECT_TRUE(waitUntil(inSight))
            << "a tile out of sight: " << place.y() << "+" << place.height() << " in " << shown.y() << "+"
            << shown.height() << " x " << place.x() << "–" << place.right();
    }
}

// Practising with a real project: nothing in its folder, the sorted folder or the moves log
// changes, and nothing is saved until the first run ends.
TEST_F(OnboardingViewTest, APracticeWithARealProjectTouchesNothingOnDisk)
{
    const QString acme = folder(environment.root() + "/Work/Acme");
    writeFile(acme + "/Assets/logo.png", "logo");
    writeFile(downloads + "/hero_v3.png", "hero");
    writeFile(journalPath(), "{\"earlier\":true}\n");
    AppState state;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.projects = {{QUuid::createUuid(), "Acme", acme, 2,
        {{QUuid::createUuid(), "a", "Assets", {FileKind::image}}, {QUuid::createUuid(), "r", "Renders", {}}},
        true, std::nullopt, std::nullopt}};
    ASSERT_TRUE(show(state));
    // Taken after the window is up, so whatever starting the application writes is already part of
    // the comparison.
    const QMap<QString, QByteArray> before = snapshot(environment.root());

    OnboardingModel* model = onboarding();
    EXPECT_TRUE(model->skipsProject());
    // The pinned project makes the model skip the project page, so two steps reach the practice.
    model->next();
    model->next();
    ASSERT_EQ(model->step(), OnboardingModel::Practice);
    ASSERT_TRUE(waitUntil([&] { return deck() != nullptr; }));
    EXPECT_EQ(deck()->projectName(), "Acme");
    key(Qt::Key_1);
    key(Qt::Key_A);
    waitForLanding();
    key(Qt::Key_Return);
    waitForLanding();
    key(Qt::Key_Delete);
    waitForLanding();
    ASSERT_TRUE(deck()->isFinished());
    // Work still running in the background could write after the snapshot and go unnoticed, so it
    // has to end first.
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_EQ(snapshot(environment.root()), before);
}

// A flight whose target has no place on screen lands at once instead of holding every key.
TEST_F(OnboardingViewTest, AFlightWithoutATargetLandsAtOnce)
{
    ASSERT_TRUE(show({}));
    OnboardingModel* model = onboarding();
    // Without a project the project page is included, so the practice is three steps away.
    model->next();
    model->next();
    model->next();
    ASSERT_TRUE(waitUntil([&] { return deck() != nullptr && item("practiceTrash"); }));
    // As if the trash target had never been laid out.
    auto* frames = window->findChild<FrameStore*>("practiceFrames");
    ASSERT_NE(frames, nullptr);
    // An empty rectangle stands for a target with no place. The wait above for the trash item
    // comes first, so that it is already on the page when its frame is blanked.
    frames->setFrame("trash", QRectF());
    key(Qt::Key_Backspace);
    // Checked without waiting, because the card has to land while the key press is still being
    // handled.
    EXPECT_TRUE(deck()->flightID().isEmpty());
    EXPECT_EQ(deck()->trashBump(), 1);
    key(Qt::Key_Backspace);
    EXPECT_EQ(deck()->trashBump(), 2) << "the next key works at once";
}

TEST_F(OnboardingViewTest, TheBackdropRestsWhenNobodyUsesTheWindowOrMotionIsReduced)
{
    ASSERT_TRUE(show({}));
    auto* backdrop = window->findChild<OnboardingBackdrop*>();
    ASSERT_NE(backdrop, nullptr);
    EXPECT_EQ(backdrop->isMoving(), !Motion::shared().reduced());
    // The motion setting is shared by the whole process, so its value is kept and put back for the
    // tests that follow.
    const bool reduced = Motion::shared().reduced();
    Motion::shared().setReduced(true);
    EXPECT_FALSE(backdrop->isMoving());
    // Restoring the setting before hiding the window matters: where motion is on, the backdrop
    // would move again, so the last check depends on the hiding alone.
    Motion::shared().setReduced(reduced);
    window->hide();
    EXPECT_FALSE(backdrop->isMoving()) << "no frames for a window nobody sees";
}

// The mesh has nine colours. Even places, the corners and the centre at index 4, take given
// colours, while odd places stay clear. One colour fills all five; with two, the first goes to 4
// and 8 and the second to 0, 2 and 6. With none, the centre takes the accent.
TEST(OnboardingBackdropColours, TheCornersAndCentreTakeTheGivenColours)
{
    const QColor a(Qt::red), b(Qt::blue), accent(Qt::green), clear(0, 0, 0, 0);
    const auto one = OnboardingBackdrop::meshColors({a}, accent);
    EXPECT_EQ(one, (std::array<QColor, 9> {a, clear, a, clear, a, clear, a, clear, a}));
    const auto two = OnboardingBackdrop::meshColors({a, b}, accent);
    EXPECT_EQ(two, (std::array<QColor, 9> {b, clear, b, clear, a, clear, b, clear, a}));
    const auto none = OnboardingBackdrop::meshColors({}, accent);
    EXPECT_EQ(none[4], accent);
    EXPECT_EQ(OnboardingBackdrop::centre(0), QPointF(0.5, 0.64));
}
