/*
 * Shows the sidebar alone in a small window over a pretend machine with folders and mounts, and
 * checks its rows, clicks, drags, drops and menus. A test gets a state, usually from
 * machineState(), and passes it to show(), which builds the model and then the window; rows can be
 * looked up only after that. Input goes to the window, its effect is read from the AppModel, and
 * the rows follow the model a little later, so checks on them often wait. One test at the end
 * covers the slot numbers on SidebarModel without a window.
 */
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "motion/Motion.h"
#include "platform/FileManager.h"
#include "shell/SidebarMachine.h"
#include "shell/sidebar/SidebarModel.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QMimeData>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The sidebar in a window of its own, over the pretend machine.
class SidebarTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Built on the environment's root folder, so it must come after environment.
    SidebarMachine pretend {environment.root()};
    // A shorter name for the mounts inside pretend, not a second machine.
    MountFixture& machine = pretend.machine;
    // Declared before the engine and the window, so the model outlives the QML objects that show
    // it.
    std::unique_ptr<AppModel> app;
    QQmlEngine engine;
    QmlWarnings warnings {engine};
    std::unique_ptr<QQuickWindow> window;
    // Belongs to the window; set by show() and null before that.
    QQuickItem* view = nullptr;

    void SetUp() override
    {
        engine.addImportPath("qrc:/");
        // Motion is shared by the whole process, so TearDown has to switch this back or later
        // tests would run with reduced motion.
        Motion::shared().setReduced(true);
    }

    void TearDown() override
    {
        Motion::shared().setReduced(false);
        EXPECT_TRUE(warnings.messages().isEmpty()) << warnings.messages().join('\n').toStdString();
    }

    QString folder(const QString& relative) const { return pretend.folder(relative); }
    AppState machineState() const { return pretend.state(); }

    // Builds the model first, as the QML needs it from the start. False when the QML has errors,
    // the window isn't exposed in time or the sidebar isn't found, so callers wrap it in
    // ASSERT_TRUE.
    bool show(const AppState& state)
    {
        app = std::make_unique<AppModel>(state);
        QQmlComponent component(&engine);
        // The extra view property hands the SidebarView to C++, where the tests read its own
        // properties.
        component.setData("import QtQuick\nimport Varnholt\n"
                          "Window { width: 260; height: 620; visible: true\n"
                          "property Item view: sidebar\n"
                          "SidebarView { id: sidebar; anchors.fill: parent } }",
            QUrl("sidebar.qml"));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        EXPECT_TRUE(window) << component.errorString().toStdString();
        if (!window || !QTest::qWaitForWindowExposed(window.get(), waitBudget(eventWait)))
            return false;
        view = window->property("view").value<QQuickItem*>();
        return view != nullptr;
    }

    // Visible items only, so a row that is hidden or was never made is not counted.
    QList<QQuickItem*> rows(const char* name) const { return visibleItems(window->contentItem(), name); }

    QQuickItem* row(const char* name, const QString& text) const
    {
        for (QQuickItem* item : rows(name)) {
            // Project rows keep their label in "name", the other rows in "text". Trying both lets
            // one lookup serve each kind.
            if (item->property("text").toString() == text || item->property("name").toString() == text)
                return item;
        }
        return nullptr;
    }

    // The key cap's label, or the empty text when the row shows none.
    static QString keyCap(QQuickItem* projectRow)
    {
        const QList<QQuickItem*> caps = visibleItems(projectRow, "slotKeyCap");
        return caps.isEmpty() ? QString() : caps.first()->property("label").toString();
    }

    QStringList projectNames() const
    {
        QStringList names;
        // Read from the model, which can be ahead of the rows on screen.
        for (const Project& project : app->state().projects)
            names.append(project.name);
        return names;
    }

    // Folders dragged in from a file manager and dropped at a point of the window: true once the
    // window took the drop and its notice came.
    bool dropUrls(const QList<QUrl>& urls, QPoint at)
    {
        // The drag events only point to this data, so it has to live until the drop has been
        // delivered.
        QMimeData data;
        data.setUrls(urls);
        // A drop is preceded by enter and move, as from a real drag. Whether the move is accepted
        // tells if this spot takes folders.
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &move);
        if (!move.isAccepted()) {
            // Ends the refused drag properly, so the window doesn't go on believing that something
            // hovers over it.
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window.get(), &leave);
            return false;
        }
        // The folders are looked at off the main thread; the drop has been handled once its notice
        // is up.
        QSignalSpy handled(&app->projects(), &Projects::projectNoticeChanged);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window.get(), &drop);
        // wait() only sees signals that come after it is called. If the notice was there already,
        // waiting would run into the time limit, hence the check for recorded signals first.
        return drop.isAccepted() && (!handled.isEmpty() || handled.wait(waitBudget(eventWait)));
    }

    void save(const QString& name) const
    {
        EXPECT_TRUE(waitUntil([&] { return isSettled(window.get()); })) << name.toStdString();
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }
};

} // namespace

TEST_F(SidebarTest, ListsSourcesProjectsAndDrivesWithSlotsStatusAndOpacity)
{
    ASSERT_TRUE(show(machineState()));
    save("sidebar");

    const QList<QQuickItem*> sources = rows("sourceRow");
    ASSERT_EQ(sources.size(), 2);
    EXPECT_EQ(sources[0]->property("text").toString(), "Downloads");
    EXPECT_EQ(sources[0]->property("symbolName").toString(), "arrow.down.circle");
    EXPECT_TRUE(sources[0]->property("selected").toBool()) << "the model selects the first source";
    EXPECT_FALSE(sources[1]->property("selected").toBool());

    // Slots go to pinned projects that aren't offloaded, in list order: Acme 1, Travel plans 2,
    // Film 3. Travel plans keeps its slot although its drive is missing; Brochure and Old client
    // have none. Both the missing drive and the offloaded project dim their row to 0.6.
    const struct
    {
        const char* name;
        const char* keyCap;
        const char* status;
        double opacity;
    } expected[] = {
        {"Acme", "1", "", 1.0},
        {"Brochure", "", "", 1.0},
        {"Travel plans", "2", "Travel Archive SSD not connected", 0.6},
        {"Old client", "", "On Work", 0.6},
        {"Film", "3", "", 1.0},
    };
    const QList<QQuickItem*> projects = rows("projectRow");
    ASSERT_EQ(projects.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        QQuickItem* project = projects[i];
        EXPECT_EQ(project->property("name").toString(), expected[i].name);
        EXPECT_EQ(keyCap(project), expected[i].keyCap) << expected[i].name;
        EXPECT_EQ(project->property("status").toString(), expected[i].status) << expected[i].name;
        EXPECT_DOUBLE_EQ(project->opacity(), expected[i].opacity) << expected[i].name;
        const bool showsStatus = !visibleItems(project, "statusLine").isEmpty();
        // The status is turned into a QString because comparing two char pointers with != would
        // compare addresses.
        EXPECT_EQ(showsStatus, QString(expected[i].status) != "") << expected[i].name;
        // A long status wraps, whole, inside its row.
        for (QQuickItem* text : visibleItems(project, "statusText")) {
            EXPECT_FALSE(text->property("truncated").toBool()) << expected[i].name;
            // The text's box in the row's coordinates, so its lower edge can be compared with the
            // row's height.
            const QRectF box = text->mapRectToItem(project, text->boundingRect());
            // Half a pixel of tolerance for rounding in the text layout.
            EXPECT_LE(text->property("contentWidth").toReal(), text->width() + 0.5) << expected[i].name;
            EXPECT_LE(box.top() + text->property("contentHeight").toReal(), project->height())
                << expected[i].name;
        }
    }
    // Rows 2 and 3 both have a status, but only the missing drive of Travel plans is a drive's
    // state; "On Work" tells where an offloaded project went.
    EXPECT_TRUE(projects[2]->property("statusIsDrive").toBool());
    EXPECT_FALSE(projects[3]->property("statusIsDrive").toBool());

    QQuickItem* offload = row("offloadRow", "Offload");
    ASSERT_NE(offload, nullptr);
    // The number of connected drives, the two listed below.
    EXPECT_EQ(offload->property("badge").toInt(), 2);
    const QList<QQuickItem*> drives = rows("volumeRow");
    ASSERT_EQ(drives.size(), 2);
    EXPECT_EQ(drives[0]->property("text").toString(), "Archive");
    EXPECT_EQ(drives[0]->property("symbolName").toString(), "externaldrive.connected.to.line.below");
    EXPECT_EQ(drives[1]->property("text").toString(), "Work");
    EXPECT_EQ(drives[1]->property("symbolName").toString(), "externaldrive");
}

TEST_F(SidebarTest, EmptySectionsHoldOnlyTheirButtonRows)
{
    // Taken away before show(), so the model finds no drive when it first looks and needs no
    // refresh.
    machine.unmount(machine.media("Work"));
    machine.unmount(machine.root() + "/mnt/Archive");
    AppState empty;
    empty.onboarded = true;
    empty.sources.clear();
    ASSERT_TRUE(show(empty));
    EXPECT_TRUE(rows("sourceRow").isEmpty());
    EXPECT_TRUE(rows("projectRow").isEmpty());
    EXPECT_TRUE(rows("volumeRow").isEmpty());
    EXPECT_NE(row("addFolderRow", "Add folder…"), nullptr);
    EXPECT_NE(row("newProjectRow", "New project"), nullptr);
    // The offload row stays without drives, with a badge of 0.
    EXPECT_EQ(row("offloadRow", "Offload")->property("badge").toInt(), 0);
    save("sidebar-empty");
}

TEST_F(SidebarTest, ClicksSelectSourcesAndTheOffloadPageButNeverProjects)
{
    ASSERT_TRUE(show(machineState()));
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("sourceRow", "Desktop")));
    // selection() is optional, so it is checked before it is dereferenced.
    ASSERT_TRUE(app->selection());
    EXPECT_EQ(app->selection()->sourceID, app->state().sources[1].id);
    EXPECT_TRUE(row("sourceRow", "Desktop")->property("selected").toBool());

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("projectRow", "Acme")));
    // A single click on a project changes neither the selection nor the draft.
    EXPECT_EQ(app->selection()->sourceID, app->state().sources[1].id);
    EXPECT_FALSE(app->projects().projectDraft());

    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("offloadRow", "Offload")));
    EXPECT_EQ(app->selection(), SidebarItem::offload());
    EXPECT_TRUE(row("offloadRow", "Offload")->property("selected").toBool());

    // A double click opens the project in the editor, offloaded ones too.
    QTest::mouseDClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("projectRow", "Old client")));
    ASSERT_TRUE(app->projects().projectDraft());
    EXPECT_EQ(app->projects().projectDraft()->project.name, "Old client");
    EXPECT_FALSE(app->projects().projectDraft()->isNew);

    // "Add folder…" shows the folder chooser until it closes.
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("addFolderRow", "Add folder…")));
    EXPECT_TRUE(view->property("addingSource").toBool());
    QObject* chooser = nullptr;
    // The chooser may not exist yet after the click, so each poll searches for it again.
    ASSERT_TRUE(waitUntil([&] {
        chooser = view->findChild<QObject*>("folderChooserSheet");
        return chooser && chooser->property("opened").toBool();
    }));
    // Dismisses the chooser without a choice, so addingSource falls back and the number of sources
    // stays 2.
    QMetaObject::invokeMethod(chooser, "reject");
    ASSERT_TRUE(waitUntil([&] { return !view->property("addingSource").toBool(); }));
    EXPECT_EQ(app->state().sources.size(), 2);

    // Drops the draft left by the double click; otherwise the check below could find that one
    // instead of a new one.
    app->projects().setProjectDraft(std::nullopt);
    QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(row("newProjectRow", "New project")));
    ASSERT_TRUE(app->projects().projectDraft());
    EXPECT_TRUE(app->projects().projectDraft()->isNew);
    EXPECT_TRUE(app->projects().projectDraft()->project.isPinned);
}

TEST_F(SidebarTest, DroppedFoldersBecomeProjectsAtTheGapTheyAreDroppedOn)
{
    ASSERT_TRUE(show(machineState()));
    QQuickItem* acme = row("projectRow", "Acme");
    QQuickItem* brochure = row("projectRow", "Brochure");
    QQuickItem* film = row("projectRow", "Film");

    // Each gap is reached from the lower half of the row above it to the upper half of the one below.
    const auto gapAt = [&](QQuickItem* item, double fraction) {
        const QPointF inList = item->mapToItem(item->parentItem(), QPointF(0, item->height() * fraction));
        QVariant gap;
        QMetaObject::invokeMethod(view, "gapAt", Q_RETURN_ARG(QVariant, gap), Q_ARG(QVariant, inList.y()));
        return gap.toInt();
    };
    // Gap n lies before row n, so five rows have the gaps 0 to 5. Acme at 0.9 and Brochure at 0.2
    // both give 1, Film changes from 4 to 5 at its middle, and far below the last row it is still
    // 5.
    EXPECT_EQ(gapAt(acme, 0.1), 0);
    EXPECT_EQ(gapAt(acme, 0.9), 1);
    EXPECT_EQ(gapAt(brochure, 0.2), 1);
    EXPECT_EQ(gapAt(film, 0.4), 4);
    EXPECT_EQ(gapAt(film, 0.6), 5);
    EXPECT_EQ(gapAt(film, 5.0), 5);

    const QString first = folder("Drops/Poster");
    const QString second = folder("Drops/Website");
    // Two pixels above Acme's lower edge, in its lower half, which is gap 1.
    const QPoint between = acme->mapToScene(QPointF(40, acme->height() - 2)).toPoint();
    ASSERT_TRUE(dropUrls({QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}, between));
    // Both folders go in at gap 1 and keep the order in which they were dropped.
    EXPECT_EQ(projectNames(),
        QStringList({"Acme", "Poster", "Website", "Brochure", "Travel plans", "Old client", "Film"}));
    // The model has the projects at once, the rows come later: five and two make seven.
    ASSERT_TRUE(waitUntil([&] { return rows("projectRow").size() == 7; }));
    EXPECT_EQ(rows("projectRow")[1]->property("name").toString(), "Poster");
    // New projects are pinned, so Poster takes slot 2 right after Acme and the later ones shift.
    EXPECT_EQ(keyCap(rows("projectRow")[1]), "2");

    // On "New project" they go to the end.
    const QString third = folder("Drops/Zine");
    ASSERT_TRUE(dropUrls({QUrl::fromLocalFile(third)}, sceneCentre(row("newProjectRow", "New project"))));
    EXPECT_EQ(projectNames().last(), "Zine");

    // A plain file makes no project; the notice says why.
    const QString file = writeFile(environment.root() + "/Drops/notes.txt", "notes");
    // The drop itself is accepted and only its content refused, so dropUrls() still returns true.
    // The point remains good because Acme is still the first row.
    ASSERT_TRUE(dropUrls({QUrl::fromLocalFile(file)}, between));
    EXPECT_EQ(projectNames().size(), 8);
    ASSERT_TRUE(app->projects().projectNotice());
    EXPECT_TRUE(app->projects().projectNotice()->isProblem);
    EXPECT_EQ(app->projects().projectNotice()->text, "Only folders can become projects");

    // Nothing is taken on the sources or the drives. A web link is no folder either, and says so.
    EXPECT_FALSE(
        dropUrls({QUrl::fromLocalFile(folder("Drops/Else"))}, sceneCentre(row("sourceRow", "Desktop"))));
    EXPECT_FALSE(
        dropUrls({QUrl::fromLocalFile(folder("Drops/Else"))}, sceneCentre(row("volumeRow", "Work"))));
    // Cleared so that the notice found below can only come from this drop; the text would be the
    // same as before.
    app->projects().setProjectNotice(std::nullopt);
    ASSERT_TRUE(dropUrls({QUrl("https://example.org/folder")}, between));
    ASSERT_TRUE(app->projects().projectNotice());
    EXPECT_EQ(app->projects().projectNotice()->text, "Only folders can become projects");
    EXPECT_EQ(projectNames().size(), 8);
}

TEST_F(SidebarTest, TheNewProjectRowInvitesADropWhileFoldersHoverOverIt)
{
    ASSERT_TRUE(show(machineState()));
    QQuickItem* newProject = row("newProjectRow", "New project");
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder("Drops/Poster"))});
    // The events are sent by hand because dropUrls() would go on to drop, and this test looks at
    // the row while the folder still hovers.
    QDragEnterEvent enter(sceneCentre(newProject), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &enter);
    QDragMoveEvent move(sceneCentre(newProject), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window.get(), &move);
    EXPECT_TRUE(view->property("isDropTargeted").toBool());
    EXPECT_EQ(newProject->property("text").toString(), "Drop to make a project");
    EXPECT_EQ(newProject->property("symbolName").toString(), "folder.badge.plus");
    // The row previews the colour the project would get, taken from a separate SidebarModel over
    // the same model.
    EXPECT_EQ(newProject->property("tint").value<QColor>(), SidebarModel(app.get()).nextProjectColor());
    save("sidebar-drop-targeted");

    // Leaving without a drop has to restore the usual text.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(window.get(), &leave);
    EXPECT_FALSE(view->property("isDropTargeted").toBool());
    EXPECT_EQ(newProject->property("text").toString(), "New project");
}

TEST_F(SidebarTest, DraggingARowMovesItsProjectAndTheKeyCapsFollow)
{
    ASSERT_TRUE(show(machineState()));
    // "Travel plans", the third, above "Acme", the first.
    QQuickItem* travel = row("projectRow", "Travel plans");
    QQuickItem* acme = row("projectRow", "Acme");
    QPoint at = sceneCentre(travel);
    // Four pixels below Acme's upper edge, in its upper half, so the row is dropped at gap 0.
    const QPoint target = acme->mapToScene(QPointF(40, 4)).toPoint();
    QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
    // Moves up 6 pixels at a time, like a hand would, so the drag is recognised and the gap can
    // follow. The last move is held at the target's height and doesn't pass it.
    while (at.y() > target.y()) {
        at.ry() -= 6;
        QTest::mouseMove(window.get(), QPoint(at.x(), std::max(at.y(), target.y())));
    }
    // Read before the release: the gap exists only during the drag and is -1 again afterwards.
    EXPECT_EQ(view->property("dropGap").toInt(), 0);
    save("sidebar-reordering");
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, target);

    EXPECT_EQ(projectNames(), QStringList({"Travel plans", "Acme", "Brochure", "Old client", "Film"}));
    ASSERT_TRUE(waitUntil([&] { return rows("projectRow")[0]->property("name") == "Travel plans"; }));
    // The slots follow the new order: Travel plans has 1 although its drive is missing, and Acme
    // moves on to 2.
    EXPECT_EQ(keyCap(row("projectRow", "Travel plans")), "1");
    EXPECT_EQ(keyCap(row("projectRow", "Acme")), "2");
    EXPECT_EQ(view->property("dropGap").toInt(), -1);

    // Let go beside itself, a row stays.
    const QList<Project> before = app->state().projects;
    QQuickItem* brochure = row("projectRow", "Brochure");
    at = sceneCentre(brochure);
    QTest::mousePress(window.get(), Qt::LeftButton, {}, at);
    // Far enough in four small moves to be a drag, 12 pixels in all, but ending beside the row's
    // own place.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(window.get(), at + QPoint(0, step * 3));
    QTest::mouseRelease(window.get(), Qt::LeftButton, {}, at + QPoint(0, 12));
    EXPECT_EQ(app->state().projects, before);
}

// Rows moved aside by a reorder keep their dimming: a project that can't be reached stays at 0.6.
TEST_F(SidebarTest, RowsMovedAsideKeepTheirOpacity)
{
    ASSERT_TRUE(show(machineState()));
    // "Film", the last, to the top: every other row moves down.
    app->projects().moveProjects({4}, 0);
    // Film being first isn't enough: the rows may still be on their way. Once their positions
    // ascend in list order, the opacity is read.
    ASSERT_TRUE(waitUntil([&] {
        const QList<QQuickItem*> projects = rows("projectRow");
        return !projects.isEmpty() && projects[0]->property("name") == "Film"
            && std::is_sorted(projects.cbegin(), projects.cend(),
                [](const QQuickItem* a, const QQuickItem* b) { return a->y() < b->y(); });
    }));
    const QList<std::pair<QString, double>> expected {
        {"Film", 1.0}, {"Acme", 1.0}, {"Brochure", 1.0}, {"Travel plans", 0.6}, {"Old client", 0.6}};
    // Dimming must go with the project and not with the place in the list: Travel plans and Old
    // client are now rows 3 and 4.
    for (const auto& [name, opacity] : expected) {
        QQuickItem* project = row("projectRow", name);
        ASSERT_NE(project, nullptr) << name.toStdString();
        EXPECT_DOUBLE_EQ(project->opacity(), opacity) << name.toStdString();
    }
}

TEST_F(SidebarTest, ContextMenusOfferTheActionsOfTheirRow)
{
    ASSERT_TRUE(show(machineState()));
    QStringList revealed;
    QStringList opened;
    // Stands in for the real file manager: projects are expected in revealed, sources in opened.
    ScopedFileManager fileManager({[&](const QStringList& paths) { revealed += paths; },
        [&](const QString& folder) { opened.append(folder); }});

    // The items of the menu now open, in order, and a click on the one with that text.
    const auto openMenu = [&](QQuickItem* item) {
        QTest::mouseClick(window.get(), Qt::RightButton, {}, sceneCentre(item));
        QObject* open = nullptr;
        // Menus are not in the visual tree of their row, so the view's QObject children are
        // searched for one that is open. None gives nullptr, which the end of the test relies on.
        for (QObject* menu : view->findChildren<QObject*>()) {
            if (menu->inherits("QQuickMenu") && menu->property("opened").toBool())
                open = menu;
        }
        return open;
    };
    const auto itemTexts = [](QObject* menu) {
        QStringList texts;
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            // An item without a text property adds an empty string, so the list keeps one entry
            // per menu item.
            texts.append(item->property("text").toString());
        }
        return texts;
    };
    const auto choose = [&](QObject* menu, const QString& text) {
        for (int i = 0; i < menu->property("count").toInt(); ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            if (item->property("text").toString() == text) {
                // Clicks the entry like a user, so its menu has to be open. An unknown text fails
                // the test without stopping it.
                QTest::mouseClick(window.get(), Qt::LeftButton, {}, sceneCentre(item));
                return;
            }
        }
        ADD_FAILURE() << text.toStdString();
    };

    QObject* menu = openMenu(row("projectRow", "Old client"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(itemTexts(menu),
        QStringList({"Edit…", "Pin to Slots", "Show in File Manager", "", "Remove from Varnholt"}));
    choose(menu, "Pin to Slots");
    // Old client is row 3. Pinning is stored, but a slot would only follow once the project is no
    // longer offloaded.
    EXPECT_TRUE(app->state().projects[3].isPinned);
    EXPECT_EQ(keyCap(row("projectRow", "Old client")), "") << "no slot while it stays offloaded";

    menu = openMenu(row("projectRow", "Acme"));
    // The second entry changes its wording with the project's state; Acme is pinned.
    EXPECT_EQ(itemTexts(menu)[1], "Unpin from Slots");
    choose(menu, "Show in File Manager");
    EXPECT_EQ(revealed, QStringList({environment.root() + "/Projects/Acme"}));

    choose(openMenu(row("projectRow", "Acme")), "Unpin from Slots");
    // Without Acme, Travel plans is the first pinned project and moves from slot 2 to 1.
    EXPECT_EQ(keyCap(row("projectRow", "Travel plans")), "1");

    choose(openMenu(row("projectRow", "Brochure")), "Edit…");
    ASSERT_TRUE(app->projects().projectDraft());
    EXPECT_EQ(app->projects().projectDraft()->project.name, "Brochure");
    app->projects().setProjectDraft(std::nullopt);

    choose(openMenu(row("projectRow", "Brochure")), "Remove from Varnholt");
    EXPECT_FALSE(projectNames().contains("Brochure"));
    // Removing takes the project off the list only; its folder stays on disk.
    EXPECT_TRUE(QDir(environment.root() + "/Projects/Brochure").exists());

    menu = openMenu(row("sourceRow", "Downloads"));
    EXPECT_EQ(itemTexts(menu), QStringList({"Show in File Manager", "Remove from Sidebar"}));
    choose(menu, "Show in File Manager");
    EXPECT_EQ(opened, QStringList({environment.root() + "/Downloads"}));
    choose(openMenu(row("sourceRow", "Downloads")), "Remove from Sidebar");
    ASSERT_EQ(app->state().sources.size(), 1);
    // The removed source was the selected one, so the selection passes to the source that is left.
    EXPECT_EQ(app->selection(), SidebarItem::source(app->state().sources[0].id));
    EXPECT_TRUE(QDir(environment.root() + "/Downloads").exists());

    // Drives and the offload row have no menu.
    EXPECT_EQ(openMenu(row("volumeRow", "Work")), nullptr);
    EXPECT_EQ(openMenu(row("offloadRow", "Offload")), nullptr);
}

TEST_F(SidebarTest, DrivesComeAndGoWithTheirMounts)
{
    ASSERT_TRUE(show(machineState()));
    machine.unmount(machine.media("Work"));
    // The pretend mounts have changed, and the monitor is told to read them again instead of
    // waiting for it to notice.
    app->volumes().refresh();
    ASSERT_TRUE(waitUntil([&] { return rows("volumeRow").size() == 1; }));
    // The badge follows the connected drives: from 2 to 1, and back to 2 after the mount below.
    EXPECT_EQ(row("offloadRow", "Offload")->property("badge").toInt(), 1);
    // Film lies on the drive that was taken away, so it is dimmed and says so, but it isn't
    // offloaded and keeps slot 3.
    EXPECT_EQ(row("projectRow", "Film")->property("status").toString(), "Work not connected");
    EXPECT_DOUBLE_EQ(row("projectRow", "Film")->opacity(), 0.6);
    EXPECT_EQ(keyCap(row("projectRow", "Film")), "3") << "a project on a missing drive keeps its key";

    // Mounted in the same place as before, the drive makes Film reachable again without any change
    // to the project.
    machine.mount("/dev/sdb1", machine.media("Work"));
    app->volumes().refresh();
    ASSERT_TRUE(waitUntil([&] { return rows("volumeRow").size() == 2; }));
    EXPECT_EQ(row("offloadRow", "Offload")->property("badge").toInt(), 2);
    EXPECT_DOUBLE_EQ(row("projectRow", "Film")->opacity(), 1.0);
}

TEST(SidebarModel, OnlyTheFirstNinePinnedProjectsThatAreNotOffloadedHaveSlots)
{
    TestEnvironment environment;
    AppState state;
    state.onboarded = true;
    state.sources.clear();
    // Ten pinned projects for nine slots, so the last one, P9, goes without.
    for (int i = 0; i < 10; ++i)
        state.projects.append({QUuid::createUuid(), QString("P%1").arg(i), "/p" + QString::number(i), i, {},
            true, std::nullopt, std::nullopt});
    AppModel app(state);
    SidebarModel sidebar(&app);
    // Watches the model's signals and rows from here on and reports changes that break the rules
    // of item models.
    QAbstractItemModelTester tester(sidebar.projectsModel());
    const auto slotOf = [&](int row) {
        return sidebar.projects().data(sidebar.projects().index(row), ProjectListModel::SlotRole);
    };

    EXPECT_EQ(slotOf(8).toInt(), 9);
    // 0 stands for no slot.
    EXPECT_EQ(slotOf(9).toInt(), 0);
    // With P2 out, the later ones move up by one: P9 in row 9 gets slot 9.
    app.projects().togglePinned(state.projects[2].id);
    EXPECT_EQ(slotOf(2).toInt(), 0);
    EXPECT_EQ(slotOf(9).toInt(), 9);
    // Offloading takes P0's slot away although it is still pinned, and P1 moves up to 1.
    app.drives().markOffloaded(
        state.projects[0].id, OffloadNote {"Work", std::nullopt, "P0", QDateTime::currentDateTimeUtc()});
    EXPECT_EQ(slotOf(0).toInt(), 0);
    EXPECT_EQ(slotOf(1).toInt(), 1);

    // Rows keep their identity as the list moves.
    app.projects().moveProjects({2}, 0);
    // Row 0 now gives the data of P2, which was in row 2.
    EXPECT_EQ(sidebar.projects().data(sidebar.projects().index(0), ProjectListModel::NameRole), "P2");
}

// Rows are made for the projects in sight only: a window with hundreds of projects opens as
// quickly as one with a few, and scrolling brings the others.
TEST_F(SidebarTest, MakesTheRowsOfTheProjectsInSight)
{
    AppState state = machineState();
    state.projects.clear();
    for (int index = 0; index < 500; ++index) {
        state.projects.append({QUuid::createUuid(), QStringLiteral("P%1").arg(index),
            folder(QStringLiteral("Work/P%1").arg(index)), 0, {}, true, std::nullopt, std::nullopt});
    }
    ASSERT_TRUE(show(state));
    ASSERT_TRUE(row("projectRow", "P0"));
    // A generous limit: the window is 620 pixels high, so 60 rows would leave about 10 pixels for
    // each.
    EXPECT_LT(rows("projectRow").size(), 60);
    EXPECT_FALSE(row("projectRow", "P499"));

    QList<QQuickItem*> items = view->findChildren<QQuickItem*>();
    // The list is found by its class; the first flickable item below the view is taken.
    const auto scroller = std::find_if(
        items.cbegin(), items.cend(), [](QQuickItem* item) { return item->inherits("QQuickFlickable"); });
    ASSERT_NE(scroller, items.cend());
    // The largest scroll position, at which the last row touches the lower edge.
    const qreal bottom = (*scroller)->property("contentHeight").toReal() - (*scroller)->height();
    (*scroller)->setProperty("contentY", bottom);
    ASSERT_TRUE(waitUntil([&] { return row("projectRow", "P499") != nullptr; }));
    // Still under the limit, so the rows that scrolled out of sight haven't piled up.
    EXPECT_LT(rows("projectRow").size(), 60);
}
