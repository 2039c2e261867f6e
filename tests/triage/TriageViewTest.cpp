/*
 * Drives the real main window over a temporary source folder with synthetic keys, wheel turns and
 * direct model calls, then checks the model, the visual tree, the disk and grabbed pixels. Fixture
 * tests write their files first, call show() to build the app state, engine and scenes, and from
 * then on use the window and model it leaves behind. What the screen does later is polled with
 * waitUntil, while state that must change with the key press itself is read straight after it. One
 * separate test loads a small inline window to check when endless animations run.
 */
#include "AnimationClock.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"
#include "motion/Motion.h"
#include "platform/Preferences.h"
#include "shell/Scenes.h"
#include "triage/TriageScreen.h"

#include <QAccessible>
#include <QDir>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// The animations under `item` that are running, with what holds each.
QStringList runningAnimations(QQuickItem* item)
{
    QStringList running;
    // The item itself and its direct QObject children are enough here, because the recursion over
    // childItems() below reaches the rest. Searching QObject children recursively as well would
    // report an animation once for each ancestor.
    QList<QObject*> objects {item};
    objects += item->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
    for (QObject* object : std::as_const(objects)) {
        if (object->inherits("QQuickAbstractAnimation") && object->property("running").toBool())
            running.append(QString::fromLatin1(object->metaObject()->className()) + " in "
                + QString::fromLatin1(item->metaObject()->className()));
    }
    for (QQuickItem* child : item->childItems())
        running += runningAnimations(child);
    return running;
}

// Each call makes a fresh id, so two roles with the same key and folder are still different roles.
// Tests compare against the ids held in the project, not against a newly made role.
Role role(const QString& key, const QString& folder, QSet<FileKind> accepts)
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// The main window as the program shows it, on one source, with two projects in the slots:
// Acme with the subfolders "01 Links" (l) and "Renders" (r), and Beta without subfolders.
class TriageViewTest : public ::testing::Test
{
protected:
    // Stays the first member: the settings file, the source and both projects build their paths
    // from its root, and members are initialised in the order they are declared.
    TestEnvironment environment;
    Preferences preferences {environment.root() + "/settings.ini"};
    Source downloads {
        QUuid::createUuid(), "Downloads", environment.root() + "/Downloads", "arrow.down.circle"};
    // The order of the roles matters to the tests: roles[0] takes documents and roles[1] takes
    // images. Acme comes first in the list show() builds, so key 1 chooses it and key 2 chooses
    // Beta.
    Project acme {QUuid::createUuid(), "Acme", environment.root() + "/Projects/Acme", 0,
        {role("l", "01 Links", {FileKind::document}), role("r", "Renders", {FileKind::image})}, true, {}, {}};
    Project beta {QUuid::createUuid(), "Beta", environment.root() + "/Projects/Beta", 4, {}, true, {}, {}};
    // Declared before the engine and the scenes so that it is destroyed after them; the QML side
    // is gone by the time the app model goes.
    std::unique_ptr<AppModel> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QmlWarnings> warnings;
    std::unique_ptr<Scenes> scenes;
    // Borrowed pointers, null until show() has loaded the scenes. The scenes supply the window and
    // the app supplies the model, so neither is deleted here.
    QQuickWindow* window = nullptr;
    TriageModel* model = nullptr;

    TriageViewTest()
    {
        // Set before show() creates the AppModel, so the value is already in place for the first
        // scan.
        Preferences::shared().setValue("batchDownloads", "off");
        // Both project folders exist from the start, so a test can put a clashing file into one
        // before the window opens. The Downloads folder is not made here: tests that do not go
        // through writeFile create it themselves.
        QDir().mkpath(acme.rootPath);
        QDir().mkpath(beta.rootPath);
    }

    ~TriageViewTest() override
    {
        // Turns a QML warning into a failure of whichever fixture test caused it, even one that an
        // ASSERT ended early. The pointer is null when show() was never called. The check comes
        // before the teardown, so messages raised while the scenes go away are not counted.
        if (warnings) {
            EXPECT_TRUE(warnings->messages().isEmpty()) << warnings->messages().join('\n').toStdString();
        }
        scenes.reset();
        warnings.reset();
        engine.reset();
    }

    void addFiles(const QStringList& names)
    {
        // The name doubles as the content, so files with different names also differ in content
        // and are not taken for duplicates. A test that wants a duplicate writes the same text
        // twice itself.
        for (const QString& name : names)
            writeFile(downloads.path + "/" + name, name.toUtf8());
    }

    // Shows the window on the source and waits for its first scan.
    bool show(QList<Project> projects = {})
    {
        AppState state;
        state.sources = {downloads};
        // An empty list stands for the default pair, so show({}) still gives Acme and Beta, not a
        // window without projects.
        state.projects = projects.isEmpty() ? QList<Project> {acme, beta} : projects;
        state.onboarded = true;
        state.lastSeen = QMap<QString, QDateTime>();
        app = std::make_unique<AppModel>(state);
        // Chosen before any QML loads, so the window opens on this source and the triage view is
        // there without a click.
        app->setSelection(SidebarItem::source(downloads.id));
        engine = std::make_unique<QQmlApplicationEngine>();
        // Attached before the scenes load, so warnings from loading the QML are collected too.
        warnings = std::make_unique<QmlWarnings>(*engine);
        scenes = std::make_unique<Scenes>(*engine, preferences, [] { return false; });
        // On this path window and model are still null, which is why each caller wraps show() in
        // ASSERT_TRUE and stops there.
        if (!scenes->load())
            return false;
        scenes->launch(false);
        window = scenes->mainWindow();
        model = app->sources().triageModel(downloads.id);
        // Both halves are needed: keys and grabs need an exposed window, and the queue is not
        // filled until the scan is over.
        return waitUntil([&] { return window->isExposed() && !model->isLoading(); });
    }

    // The visible item of that name, found through the visual tree (views that loaders make are
    // not QObject children).
    QQuickItem* item(const QString& name) const { return find(window->contentItem(), name); }

    // Goes depth first, a parent before its children, and returns the first match, or null when
    // there is none. Visibility is not looked at, so a match may be hidden; that lets tests ask a
    // found item for isVisible(), and those that need shown items use visibleItems() instead.
    static QQuickItem* find(QQuickItem* from, const QString& name)
    {
        if (from->objectName() == name)
            return from;
        for (QQuickItem* child : from->childItems()) {
            if (QQuickItem* found = find(child, name))
                return found;
        }
        return nullptr;
    }
    // Needs the triage view to be in the tree: the lookup is dereferenced without a check, so it
    // cannot be called while another sidebar entry is selected.
    TriageScreen* screen() const { return item("triageView")->property("screen").value<TriageScreen*>(); }

    void save(const QString& name) const
    {
        // Waiting until the window has settled keeps a half-played transition out of the picture.
        // Both checks are EXPECTs, so a failed picture is reported and the test carries on.
        EXPECT_TRUE(waitUntil([&] { return isSettled(window); })) << name.toStdString();
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/triage-" + name + ".png"))
            << name.toStdString();
    }
};

} // namespace

TEST_F(TriageViewTest, ShowsTheDeckWithItsHintsAndCounts)
{
    addFiles({"brief.pdf", "hero.png", "notes.txt"});
    ASSERT_TRUE(show());
    ASSERT_NE(item("cardDeck"), nullptr);
    EXPECT_EQ(item("subtitle")->property("text").toString(), "3 to sort");
    EXPECT_EQ(window->title(), "Downloads");
    EXPECT_TRUE(waitUntil([&] { return item("hintRow")->isVisible(); }));
    EXPECT_FALSE(item("rolePicker")->isVisible());
    EXPECT_NE(item("slot1"), nullptr);
    EXPECT_NE(item("slot2"), nullptr);
    // Slots come from the projects, and the default pair fills two of them.
    EXPECT_EQ(item("slot3"), nullptr);
    save("deck");

    // G switches to the grid with the front card selected; Escape clears the selection.
    QTest::keyClick(window, Qt::Key_G);
    ASSERT_TRUE(model->isGrid());
    EXPECT_EQ(model->selection().size(), 1);
    save("grid");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(model->selection().isEmpty());
}

TEST_F(TriageViewTest, ShowsLoadingAndTheUnreadableFolder)
{
    addFiles({"a.pdf"});
    ASSERT_TRUE(show());
    // Set by hand because a real scan of one file could finish before the state is seen. It holds
    // until it is switched off again below.
    model->setLoading(true);
    ASSERT_TRUE(waitUntil([&] { return item("subtitle")->property("text").toString() == "Looking…"; }));
    save("loading");
    model->setLoading(false);

    QDir(downloads.path).removeRecursively();
    model->refresh();
    // The model learns of the failure first and the screen follows, so each is waited for in turn
    // before the texts are read.
    ASSERT_TRUE(waitUntil([&] { return model->scanError().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return item("tryAgainButton") != nullptr; }));
    EXPECT_EQ(item("subtitle")->property("text").toString(), "Folder unavailable");
    EXPECT_TRUE(waitUntil([&] { return !item("hintRow")->isVisible(); }));
    save("unavailable");
}

TEST_F(TriageViewTest, ShowsTheEmptyStateOfANewSource)
{
    // The folder has to exist: an empty folder reads "0 to sort", while a missing one would read
    // "Folder unavailable".
    QDir().mkpath(downloads.path);
    ASSERT_TRUE(show());
    EXPECT_EQ(item("subtitle")->property("text").toString(), "0 to sort");
    EXPECT_TRUE(waitUntil([&] { return !item("hintRow")->isVisible(); }));
    save("empty");
}

TEST_F(TriageViewTest, NothingMovesOnAScreenLeftAlone)
{
    addFiles({"brief.pdf", "hero.png", "notes.txt"});
    ASSERT_TRUE(show());
    // Once the entrances have played, no animation runs: the deck, the grid, the cleared folder.
    const auto still
        = [&] { return waitUntil([&] { return runningAnimations(window->contentItem()).isEmpty(); }); };
    // The message is built only on failure, by a second walk over the tree, so it names what is
    // still running at that moment.
    EXPECT_TRUE(still()) << runningAnimations(window->contentItem()).join(", ").toStdString();
    model->toggleGrid();
    EXPECT_TRUE(still()) << runningAnimations(window->contentItem()).join(", ").toStdString();
    for (const QString& name : QDir(downloads.path).entryList(QDir::Files))
        QFile::remove(downloads.path + "/" + name);
    // The files were deleted behind the app's back, so the model is told to scan again rather than
    // relying on it to notice.
    model->refresh();
    ASSERT_TRUE(waitUntil([&] { return item("subtitle")->property("text").toString() == "0 to sort"; }));
    EXPECT_TRUE(still()) << runningAnimations(window->contentItem()).join(", ").toStdString();
}

TEST(EndlessAnimations, RunOnlyWhileTheyCanBeSeen)
{
    // With motion reduced nothing breathes or pulses; this is about full motion.
    const bool reduced = Motion::shared().reduced();
    Motion::shared().setReduced(false);
    // Motion is shared by the whole process, so the old value goes back even when an ASSERT leaves
    // the test early. Declared ahead of the engine and window, it restores the setting after both
    // are destroyed.
    struct Restore
    {
        bool reduced;
        ~Restore() { Motion::shared().setReduced(reduced); }
    } restore {reduced};
    QQmlEngine engine;
    engine.addImportPath("qrc:/");
    QmlWarnings warnings(engine);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Varnholt\n"
                      "Window {\n"
                      "    width: 240; height: 120\n"
                      "    BreathingGlow { width: 100; height: 60 }\n"
                      "    DropSlot { visible: false }\n"
                      "}\n",
        QUrl("glow.qml"));
    // The cast gives null when the QML fails to build, and the component then holds the reason.
    // Declared after the engine, the window is destroyed before it.
    const std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    // Not shown yet: nothing runs; shown: the glow breathes, the hidden drop tile rests.
    EXPECT_EQ(runningAnimations(window->contentItem()), QStringList());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get(), waitBudget(eventWait)));
    // Exactly one is the glow alone. Two or more would mean that the hidden drop tile is animating
    // as well.
    EXPECT_EQ(runningAnimations(window->contentItem()).size(), 1);
    // In the tray the window is hidden, and the glow stops until it is shown again.
    window->hide();
    EXPECT_TRUE(waitUntil([&] { return runningAnimations(window->contentItem()).isEmpty(); }));
    window->show();
    EXPECT_TRUE(waitUntil([&] { return runningAnimations(window->contentItem()).size() == 1; }));
    EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
}

TEST_F(TriageViewTest, ShowsThePickerOfAPendingProjectAndTheKeysDriveIt)
{
    addFiles({"brief.pdf", "hero.png"});
    ASSERT_TRUE(show());
    QTest::keyClick(window, Qt::Key_1);
    ASSERT_TRUE(waitUntil([&] { return item("rolePicker")->isVisible(); }));
    EXPECT_EQ(model->pendingProjectID(), acme.id);
    // The subfolder for the front card's kind is the suggested one.
    const FileItem front = model->queue().first();
    // The test does not assume which card is in front: with hero.png the suggestion must be
    // "Renders", with brief.pdf "01 Links".
    const Role& expected = front.kind == FileKind::image ? acme.roles[1] : acme.roles[0];
    EXPECT_EQ(screen()->pendingProject().suggestedRoleID, stored::uuidText(expected.id));
    save("pending");

    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(model->pendingProjectID());
    QTest::keyClick(window, Qt::Key_1);
    // L files into "01 Links" whichever card is in front; the key decides, not the suggestion.
    QTest::keyClick(window, Qt::Key_L);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(acme.rootPath + "/01 Links/" + front.name()); }));
    // The file can be on disk before the model has finished the move, so the tally is read once it
    // is no longer busy.
    ASSERT_TRUE(waitUntil([&] { return !model->isBusy(); }));
    EXPECT_EQ(model->tally().counts.value(FlightAnchor::slot(acme.id)), 1);
}

TEST_F(TriageViewTest, ShowsANameClashAndAToast)
{
    addFiles({"brief.pdf"});
    ASSERT_TRUE(show());
    // Other content than the source file has, so the end of the test can tell that the copy in
    // Beta was not overwritten.
    writeFile(beta.rootPath + "/brief.pdf", "an older brief");
    // The clash is handed to the model directly, so the sheet appears without first filing a card
    // into Beta.
    model->setConflict(ConflictPrompt {
        QUuid::createUuid(), model->queue().first(), beta.rootPath + "/brief.pdf", beta, Role::topLevel()});
    ASSERT_TRUE(waitUntil([&] { return screen()->conflictDetails().contains("title"); }));
    EXPECT_EQ(screen()->conflictDetails().value("title").toString(), "brief.pdf is already in Beta");
    // A key pressed as the sheet appears is taken for one typed ahead and answers nothing.
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(model->conflict());
    // Keys go to the sheet, not to the slots.
    QTest::keyClick(window, Qt::Key_2);
    EXPECT_FALSE(model->pendingProjectID());
    save("conflict");
    // Once the sheet has been seen a moment, Escape answers "Skip for now": the file stays where it
    // is and the keys come back.
    ASSERT_TRUE(waitUntil([&] {
        // Pressed again on each poll: early presses are ignored by the sheet, and the first one it
        // accepts ends the wait. The test therefore need not know how long the sheet holds back.
        QTest::keyClick(window, Qt::Key_Escape);
        return !model->conflict();
    }));
    EXPECT_TRUE(QFile::exists(downloads.path + "/brief.pdf"));
    EXPECT_EQ(readFile(beta.rootPath + "/brief.pdf"), "an older brief");

    // Two projects leave slot 7 empty, so the key can only bring up the message.
    QTest::keyClick(window, Qt::Key_7);
    ASSERT_TRUE(waitUntil([&] { return item("toast") != nullptr; }));
    EXPECT_EQ(item("toast")->property("text").toString(), "No project in slot 7 yet");
    save("toast");
}

// A card that lands in a slot shows its own picture in the slot's fan, read where the file went.
TEST_F(TriageViewTest, TheSlotFanShowsTheLandedFilesPicture)
{
    // One flat colour, so a single pixel is enough to recognise the picture in the window.
    QImage photo(300, 200, QImage::Format_RGB32);
    photo.fill(QColor(230, 40, 40));
    ASSERT_TRUE(QDir().mkpath(downloads.path));
    ASSERT_TRUE(photo.save(downloads.path + "/sunset.png"));
    ASSERT_TRUE(show());
    QTest::keyClick(window, Qt::Key_1);
    QTest::keyClick(window, Qt::Key_R);
    const QString landed = acme.rootPath + "/Renders/sunset.png";
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(landed); }));

    QQuickItem* picture = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Exactly one picture is required, so a leftover or doubled card in the fan keeps the wait
        // going. The url must be the place where the file landed, not where it came from, and the
        // thumbnail must have been read.
        const QList<QQuickItem*> pictures = visibleItems(window->contentItem(), "fanPicture");
        picture = pictures.size() == 1 ? pictures.first() : nullptr;
        return picture && picture->property("url").toString() == landed
            && picture->property("hasThumbnail").toBool();
    }));
    EXPECT_FALSE(picture->property("isIcon").toBool());
    // The fan peeks out above the slot: its top part shows.
    const auto peeking = [&] {
        const QImage screen = window->grabWindow();
        // A grab is in device pixels while scene positions are in points, hence the factor: at a
        // ratio of 2, scene point (100, 50) is pixel (200, 100).
        return screen.pixelColor((picture->mapToScene(QPointF(13, 5)) * screen.devicePixelRatio()).toPoint());
    };
    EXPECT_TRUE(waitUntil([&] {
        const QColor seen = peeking();
        // Wide margins around the photo's 230, 40, 40 leave room for scaling and shading, yet a
        // grey or a pale tint fails.
        return seen.red() > 150 && seen.green() < 90 && seen.blue() < 90;
    })) << peeking().name().toStdString();
    save("slot-fan");
}

// The clash sheet shows both files as their cards do: a picture with transparency lies on the
// checkerboard, not on a tint.
TEST_F(TriageViewTest, TheClashSheetShowsPicturesAsTheCardsDo)
{
    QImage logo(200, 200, QImage::Format_ARGB32);
    logo.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved. The circle covers 60 to 140
        // of 200 in both directions, so the picture stays transparent all around it.
        QPainter painter(&logo);
        painter.setBrush(QColor(200, 30, 30));
        painter.drawEllipse(QRect(60, 60, 80, 80));
    }
    ASSERT_TRUE(QDir().mkpath(downloads.path));
    ASSERT_TRUE(logo.save(downloads.path + "/logo.png"));
    ASSERT_TRUE(logo.save(beta.rootPath + "/logo.png"));
    ASSERT_TRUE(show());
    model->setConflict(ConflictPrompt {
        QUuid::createUuid(), model->queue().first(), beta.rootPath + "/logo.png", beta, Role::topLevel()});

    QList<QQuickItem*> pictures;
    ASSERT_TRUE(waitUntil([&] {
        pictures = visibleItems(window->contentItem(), "clashPicture");
        // Both sides of the clash must have loaded and be known as transparent before pixels are
        // compared; until then the sheet may still show something else.
        return pictures.size() == 2 && std::all_of(pictures.cbegin(), pictures.cend(), [](QQuickItem* picture) {
            return picture->isVisible() && picture->property("isTransparent").toBool();
        });
    })) << pictures.size();
    // Left of the fitted logo, squares of 4 points in two greys.
    QImage screen;
    const auto checkered = [&](QQuickItem* picture) {
        screen = window->grabWindow();
        const qreal ratio = screen.devicePixelRatio();
        const auto grey = [&](double x, double y) {
            return screen.pixelColor((picture->mapToScene(QPointF(x, y)) * ratio).toPoint());
        };
        // The points lie 4 apart, one square's width, so they fall into neighbouring squares:
        // counted from the left edge, 22 is in square 5 and 26 in square 6.
        const QColor one = grey(22, 74), next = grey(26, 74);
        // All three channels must be equal, so a tinted background fails even at the right
        // brightness. The level itself may be off by 3.
        const auto near = [](const QColor& seen, int level) {
            return seen.red() == seen.blue() && seen.green() == seen.blue() && std::abs(seen.red() - level) <= 3;
        };
        // Either grey may come first, since the place of the sheet decides which square a point
        // hits. Two equal greys fail, so a flat background does not pass.
        return (near(one, 153) && near(next, 128)) || (near(one, 128) && near(next, 153));
    };
    for (QQuickItem* picture : pictures)
        EXPECT_TRUE(waitUntil([&] { return checkered(picture); }));
    save("conflict-transparent");
}

// A group opened in the grid leaves the keys with the screen: U splits it, Escape closes it.
TEST_F(TriageViewTest, AGroupOpenedInTheGridSplitsOnU)
{
    // x.png and x.pdf share a base name and form one card with a companion, so the queue starts
    // with two cards for three files.
    addFiles({"x.png", "x.pdf", "other.txt"});
    ASSERT_TRUE(show());
    QTest::keyClick(window, Qt::Key_G);
    const auto found = std::find_if(model->queue().cbegin(), model->queue().cend(),
        [](const FileItem& card) { return !card.companions.isEmpty(); });
    ASSERT_NE(found, model->queue().cend());
    // Kept as a copy because splitting changes the queue, after which the iterator can no longer
    // be relied on.
    const QString group = found->url;
    // Escape has to come first: it leaves the group whole so that it can be opened again, while U
    // takes it apart for good.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_U}) {
        screen()->setExpandedID(group);
        ASSERT_TRUE(waitUntil([&] { return isSettled(window); })) << "the group opens";
        QTest::keyClick(window, key);
        EXPECT_EQ(screen()->expandedID(), "") << key;
    }
    // The split turns two cards into three, and the number of files stays as it was.
    EXPECT_EQ(model->queue().size(), 3);
    EXPECT_EQ(model->fileCount(), 3);
}

TEST_F(TriageViewTest, SpaceOpensThePreviewInTheWindowAndEscapeClosesIt)
{
    writeFile(downloads.path + "/notes.txt", "Call the printer.\nProofs on Friday.\n");
    ASSERT_TRUE(show());
    QTest::keyClick(window, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return item("previewPanel")->isVisible(); }));
    EXPECT_EQ(model->previewURL(), downloads.path + "/notes.txt");
    // The panel can be visible before the file's text has been read, so the text gets its own
    // wait.
    ASSERT_TRUE(waitUntil(
        [&] { return item("filePreview")->property("text").toString().startsWith("Call the printer."); }));
    save("preview");

    QTest::keyClick(window, Qt::Key_Escape);
    // The model drops the preview with the key press; the panel may take a moment longer to hide,
    // so that is polled.
    EXPECT_FALSE(model->previewURL());
    EXPECT_TRUE(waitUntil([&] { return !item("previewPanel")->isVisible(); }));
}

TEST_F(TriageViewTest, AClearedFolderPrintsItsReceiptAndADuplicateMerges)
{
    addFiles({"brief.pdf", "notes.txt"});
    writeFile(downloads.path + "/Invoice 2041.pdf", "the same invoice");
    writeFile(downloads.path + "/Invoice 2041 (1).pdf", "the same invoice");
    ASSERT_TRUE(show());
    // Waits for all four cards and for the duplicate mark, as the mark may arrive after the cards
    // do.
    const auto hasDuplicate = [&] {
        const QList<FileItem>& queue = model->queue();
        return queue.size() == 4
            && std::any_of(queue.cbegin(), queue.cend(), [](const FileItem& card) { return card.duplicateOf; });
    };
    ASSERT_TRUE(waitUntil(hasDuplicate));

    // The duplicate first: it merges in place into the copy that stays, on its way to the Trash.
    for (int skipped = 0; skipped < 4 && !model->queue().first().duplicateOf; ++skipped)
        QTest::keyClick(window, Qt::Key_S);
    ASSERT_TRUE(model->queue().first().duplicateOf);
    {
        // The merge moves only as the clock is stepped, once its first frame is drawn.
        AnimationClock clock;
        QTest::keyClick(window, Qt::Key_Delete);
        // Becomes null by itself when the item is deleted, which is how the steps below notice
        // that the merge has already landed.
        QPointer<QQuickItem> merge;
        ASSERT_TRUE(AnimationClock::waitFor(
            [&] {
                // The moving item is recognised by its isMerge property, so the tree is searched
                // with a list of pending items. Items without that property give an invalid value,
                // which reads as false.
                QList<QQuickItem*> pending {window->contentItem()};
                while (!pending.isEmpty() && !merge) {
                    QQuickItem* track = pending.takeLast();
                    if (track->property("isMerge").toBool())
                        merge = track;
                    pending.append(track->childItems());
                }
                return merge && merge->property("drawn").toBool();
            },
            waitBudget(10'000)));
        // The stages rise because the clock only moves forward. Each step stops at the first frame
        // past its stage, so the picture named 0.25 shows slightly more than that.
        for (double progress : {0.25, 0.5, 0.62}) {
            EXPECT_TRUE(clock.advanceUntil(
                [&] { return !merge || merge->property("progress").toDouble() > progress; }));
            ASSERT_TRUE(merge) << "landed before " << progress;
            window->grabWindow().save(artefactFolder() + QStringLiteral("/triage-merge-%1.png").arg(progress));
        }
    }
    // The rest into Beta.
    while (!model->queue().isEmpty()) {
        // The front url is copied and compared after each press, so the next 2 is not sent while
        // the same card is still in front. Beta has no subfolders, so one key files a card without
        // the picker.
        const QString front = model->queue().first().url;
        QTest::keyClick(window, Qt::Key_2);
        ASSERT_TRUE(waitUntil([&] { return model->queue().isEmpty() || model->queue().first().url != front; }));
    }

    ASSERT_TRUE(waitUntil([&] { return model->receipt().has_value(); }));
    // Four files went in: the duplicate to the Trash, and the remaining three to Beta.
    EXPECT_EQ(model->receipt()->filed, 3);
    EXPECT_EQ(model->receipt()->trashed, 1);
    ASSERT_TRUE(waitUntil([&] { return item("receipt") != nullptr; }));
    QQuickItem* receipt = item("receipt");
    // The receipt prints line by line, so it is read once the printed lines have reached their
    // full number.
    ASSERT_TRUE(waitUntil(
        [&] { return receipt->property("printed").toInt() == receipt->property("lineCount").toInt(); }));
    // The accessible name carries the whole receipt as text. What follows "Downloads · " on its
    // line is not compared.
    const QString read = QAccessible::queryAccessibleInterface(receipt)->text(QAccessible::Name);
    EXPECT_TRUE(read.startsWith("VARNHOLT\nDownloads · ")) << read.toStdString();
    EXPECT_TRUE(read.contains("Filed, 3 files\nTrashed, 1\n")) << read.toStdString();
    EXPECT_TRUE(read.contains("\nBeta, 3\n")) << read.toStdString();
    EXPECT_TRUE(read.endsWith("Downloads is clear\nSee you next download")) << read.toStdString();
    save("receipt");
}

// A source cleared in an earlier visit keeps its count when its screen comes back: no burst then.
// Clearing it while it is shown bursts once, from the deck's place.
TEST_F(TriageViewTest, ConfettiGoesOffWhenTheSourceClearsNotWhenItComesBack)
{
    QDir().mkpath(downloads.path);
    ASSERT_TRUE(show());
    // The burst stays in the air until the test moves the clock.
    AnimationClock clock;
    model->setClearedCount(1);
    // Gives -1 when there is no confetti item at all, so a missing view cannot pass for one with
    // no particles in the air.
    const auto flying = [&] {
        QQuickItem* confetti = item("confetti");
        return confetti ? confetti->property("particles").toList().size() : -1;
    };
    EXPECT_EQ(flying(), 44);

    app->setSelection(SidebarItem::offload());
    // Waiting for the item to disappear makes sure the old screen is really gone; otherwise the
    // return could find the old confetti and prove nothing about a new one.
    ASSERT_TRUE(waitUntil([&] { return item("confetti") == nullptr; }));
    EXPECT_EQ(window->title(), "Varnholt");
    app->setSelection(SidebarItem::source(downloads.id));
    ASSERT_TRUE(waitUntil([&] { return item("confetti") != nullptr; }));
    EXPECT_EQ(window->title(), "Downloads");
    EXPECT_EQ(flying(), 0) << "a burst on coming back to a cleared source";

    model->setClearedCount(2);
    ASSERT_EQ(flying(), 44);
    const auto frames = item("triageView")->property("frames").value<FrameStore*>();
    const std::optional<QRectF> deck = frames->frame("deck");
    ASSERT_TRUE(deck);
    EXPECT_EQ(item("confetti")->property("origin").toPointF(), deck->center());
}

// Nine slots and a full bottom bar (grid mode, a streak, a group to split) at the smallest window and
// at the default one: every slot can be scrolled into view whole and is no narrower than 112 points,
// and the buttons leave the progress track and the selection count uncovered.
TEST_F(TriageViewTest, TheSlotsAndTheBottomBarFitTheSmallestAndTheDefaultWindow)
{
    addFiles({"brief.pdf", "hero.png", "notes.txt", "x.png", "x.pdf"});
    QList<Project> nine;
    for (int number = 1; number <= 9; ++number) {
        const QString name = QStringLiteral("Client work %1").arg(number);
        nine.append(Project {QUuid::createUuid(), name, environment.root() + "/Projects/" + name, number - 1,
            {}, true, {}, {}});
    }
    ASSERT_TRUE(show(nine));
    model->toggleGrid();
    const auto group = std::find_if(model->queue().cbegin(), model->queue().cend(),
        [](const FileItem& card) { return !card.companions.isEmpty(); });
    ASSERT_NE(group, model->queue().cend());
    // The split button needs a group as the selection; together with the streak this fills the bar
    // as far as it goes here.
    model->setSelection({group->url});
    model->setStreak(4);
    ASSERT_TRUE(waitUntil([&] { return item("splitButton") && item("splitButton")->isVisible(); }));

    for (const QSize size : {QSize(1000, 680), QSize(1240, 840)}) {
        SCOPED_TRACE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()).toStdString());
        window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return window->size() == size; }));
        save(QStringLiteral("fit-%1x%2").arg(size.width()).arg(size.height()));

        QQuickItem* scroller = item("slotScroller");
        ASSERT_NE(scroller, nullptr);
        // Taken in scene coordinates and again for each size, since the resize moves and widens
        // the scroller.
        const QRectF view = scroller->mapRectToScene(QRectF(0, 0, scroller->width(), scroller->height()));
        for (int number = 1; number <= 9; ++number) {
            QQuickItem* slot = item(QStringLiteral("slot%1").arg(number));
            ASSERT_NE(slot, nullptr) << number;
            EXPECT_GE(slot->width(), 112) << number;
            const double end = scroller->property("contentWidth").toDouble() - scroller->width();
            // Puts the slot at the left edge, or as near as the end of the content allows: with
            // content 1200 wide in a view of 900 the end is 300, so a slot at 1000 scrolls to 300.
            // If everything fits, the end is negative, and the inner max keeps it at 0, as clamp
            // needs a lower bound no greater than the upper.
            scroller->setProperty("contentX", std::clamp(slot->x(), 0.0, std::max(0.0, end)));
            const QRectF shown = slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height()));
            EXPECT_TRUE(view.contains(shown)) << number;
            EXPECT_LE(shown.right(), size.width()) << number;
        }
        scroller->setProperty("contentX", 0);

        const auto scene = [&](const char* name) {
            QQuickItem* found = item(name);
            // A missing item gives an empty rectangle, which the checks on size below turn into a
            // failure instead of a crash.
            return found ? found->mapRectToScene(QRectF(0, 0, found->width(), found->height())) : QRectF();
        };
        const QRectF controls = scene("barControls");
        ASSERT_FALSE(controls.isEmpty());
        EXPECT_LE(controls.right(), size.width());
        for (const char* name : {"progressTrack", "selectedCount"}) {
            EXPECT_GT(scene(name).width(), 0) << name;
            EXPECT_LE(scene(name).right(), controls.left()) << name;
        }
    }
}

// Ten pinned projects at the default size: nine slots overflow the bar. The mouse wheel, turned
// up and down or sideways, scrolls it, and the slot a digit chooses comes whole into view.
TEST_F(TriageViewTest, TheWheelScrollsTheSlotsAndAChosenSlotComesIntoView)
{
    addFiles({"brief.pdf"});
    QList<Project> ten;
    for (int number = 1; number <= 10; ++number) {
        const QString name = QStringLiteral("Client work %1").arg(number);
        ten.append(Project {QUuid::createUuid(), name, environment.root() + "/Projects/" + name, number % 8,
            {role("l", "Links", {FileKind::document})}, true, {}, {}});
    }
    ASSERT_TRUE(show(ten));
    ASSERT_EQ(window->size(), QSize(1240, 840));
    const auto shown = [&](const QString& name) {
        // value(0) gives null for an empty list, so a name that is not shown yet can be polled.
        return visibleItems(window->contentItem(), name).value(0);
    };
    QQuickItem* scroller = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        scroller = shown("slotScroller");
        return scroller && shown("slot9") && scroller->property("interactive").toBool();
    }));
    QQuickItem* bar = scroller->parentItem();
    const QRectF view = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
    const auto whole = [&](int number) {
        QQuickItem* slot = shown(QStringLiteral("slot%1").arg(number));
        return view.contains(slot->mapRectToScene(QRectF(0, 0, slot->width(), slot->height())));
    };
    const auto scrolled = [&] { return scroller->property("contentX").toDouble(); };
    // Sends the turn straight to the window, aimed at the middle of the bar. In Qt's units 120 is
    // one notch of an ordinary wheel, and a negative y turns it down.
    const auto turn = [&](QPoint angle) {
        const QPointF at = view.center();
        QWheelEvent wheel(
            at, window->mapToGlobal(at), {}, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(window, &wheel);
    };
    // If slot 9 were already in view, the turns below would prove nothing.
    ASSERT_FALSE(whole(9));

    const struct
    {
        const char* way;
        QPoint onward;
    } wheels[] = {{"down", {0, -120}}, {"sideways", {-120, 0}}};
    for (const auto& wheel : wheels) {
        SCOPED_TRACE(wheel.way);
        turn(wheel.onward);
        // Read right after the event, without waiting: the turn has to move the slots at once.
        EXPECT_GT(scrolled(), 0);
        for (int notch = 0; notch < 20 && !whole(9); ++notch)
            turn(wheel.onward);
        EXPECT_TRUE(whole(9));
        // Turning back ends at 0, so the sideways round and the digit afterwards start from the
        // same place. The limit of 20 notches ends the loop when the bar does not move.
        for (int notch = 0; notch < 20 && scrolled() > 0; ++notch)
            turn(-wheel.onward);
        EXPECT_EQ(scrolled(), 0);
    }

    QTest::keyClick(window, Qt::Key_9);
    // Slot 9 is index 8 in the list. The project has a subfolder, so it stays pending instead of
    // taking the card at once, and the slot can be looked at while it is chosen.
    ASSERT_EQ(model->pendingProjectID(), ten[8].id);
    EXPECT_TRUE(whole(9));
    save("ten-projects-slot-9-chosen");
}
