#include "MainWindowScene.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "motion/Motion.h"
#include "onboarding/OnboardingModel.h"
#include "platform/Preferences.h"
#include "shell/Scenes.h"
#include "shell/editor/ProjectEditor.h"

#include <QDir>
#include <QHash>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <cmath>

namespace {

class MainWindowTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    Preferences preferences {environment.root() + "/settings.ini"};
    MainWindowScene scene {preferences};
    AppModel* app = nullptr;
    QQuickWindow* window = nullptr;

    Source source(const QString& name)
    {
        const QString path = environment.root() + "/" + name;
        QDir().mkpath(path);
        return {QUuid::createUuid(), name, path, "folder"};
    }

    static AppState onboarded(QList<Source> sources = {})
    {
        AppState state;
        state.sources = std::move(sources);
        state.onboarded = true;
        return state;
    }

    // The main window as the program shows it, over a model with the given state.
    bool show(const AppState& state)
    {
        const bool shown = scene.show(state);
        app = scene.app.get();
        window = scene.window;
        return shown;
    }

    void save(const QString& name) const
    {
        QTest::qWait(Motion::shared().reduced() ? 50 : 600);
        EXPECT_TRUE(window->grabWindow().save(artefactFolder() + "/" + name + ".png")) << name.toStdString();
    }

    QList<QQuickItem*> banners() const { return window->findChildren<QQuickItem*>("projectNotice"); }

    // The editor sheet, opened by Ctrl+N as from the menu, with the keyboard in its name field.
    QObject* openEditorSheet()
    {
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QObject* sheet = nullptr;
        const bool opened = waitUntil([&] {
            sheet = editorSheet();
            auto* name = window->findChild<QQuickItem*>("nameField");
            return sheet && sheet->property("opened").toBool() && name && name->hasActiveFocus();
        });
        return opened ? sheet : nullptr;
    }

    // Made for the first draft.
    QObject* editorSheet() const { return window->findChild<QObject*>("projectEditorSheet"); }

    // The menu of the menu bar with the given title.
    QObject* menu(const QString& title) const
    {
        for (QObject* menu : window->findChildren<QObject*>()) {
            if (menu->inherits("QQuickMenu") && menu->property("title").toString() == title)
                return menu;
        }
        return nullptr;
    }

    void type(const QString& text) const
    {
        for (const QChar character : text)
            QTest::keyClick(window, character.toLatin1());
    }

    void click(QQuickItem* item) const
    {
        QTest::mouseClick(window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
};

} // namespace

TEST_F(MainWindowTest, ShowsMainAtItsDefaultSizeWithoutWarnings)
{
    ASSERT_TRUE(show(onboarded()));
    EXPECT_EQ(window->title(), "Varnholt");
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->size(), QSize(1240, 840));
    // The size the layout is made for, on a screen with room for it (the tests' screen is 1600 by
    // 1000; a smaller one lowers the minimum to fit, below).
    const QSize room = window->screen()->availableSize();
    ASSERT_TRUE(room.width() >= 1000 && room.height() >= 760) << room.width() << "x" << room.height();
    EXPECT_EQ(window->minimumSize(), QSize(1000, 680));
    save("main-window-empty");
}

TEST_F(MainWindowTest, TheMenusCarryTheirCommandsAndNoUpdateItemWithoutAnUpdater)
{
    ASSERT_TRUE(show(onboarded({source("Downloads")})));
    QStringList titles;
    for (QObject* item : window->findChildren<QObject*>()) {
        const QString text = item->property("text").toString();
        if (item->inherits("QQuickAction") && !text.isEmpty())
            titles.append(text);
    }
    for (const char* title : {"New Project…", "Undo", "Move to Trash", "Show in File Manager", "Deselect All",
             "Toggle Grid", "Add Folder to Sort…", "Show Moves Log", "Welcome Tour"})
        EXPECT_TRUE(titles.contains(title)) << title;
    EXPECT_FALSE(titles.contains("Check for Updates…"));
    EXPECT_FALSE(titles.contains("Show in Finder"));

    QObject* sortMenu = nullptr;
    for (QObject* menu : window->findChildren<QObject*>()) {
        if (menu->inherits("QQuickMenu") && menu->property("title").toString() == "&Sort")
            sortMenu = menu;
    }
    ASSERT_NE(sortMenu, nullptr);
    QMetaObject::invokeMethod(sortMenu, "open");
    save("main-window-sort-menu");
    QMetaObject::invokeMethod(sortMenu, "close");
}

TEST_F(MainWindowTest, TheFolderAccessAlertClearsTheProblemHoweverItCloses)
{
    ASSERT_TRUE(show(onboarded({source("Downloads")})));
    auto* alert = window->findChild<QObject*>("folderAccessAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->property("visible").toBool());

    app->setAccessProblem(QString("Couldn't create the folder “Proofs”: Permission denied."));
    ASSERT_TRUE(waitUntil([&] { return alert->property("visible").toBool(); }));
    save("main-window-folder-access");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app->accessProblem(); }));

    // A later problem shows the alert again.
    app->setAccessProblem(QString("Choose a destination outside the source project."));
    ASSERT_TRUE(waitUntil([&] { return alert->property("visible").toBool(); }));
    QMetaObject::invokeMethod(alert, "accept");
    ASSERT_TRUE(waitUntil([&] { return !app->accessProblem(); }));
}

// Over the first run too, which a state file that couldn't be read at all opens on: the alert
// shows what went wrong with Varnholt's own files until it is dismissed.
TEST_F(MainWindowTest, AProblemWithVarnholtsOwnFilesShowsInItsAlert)
{
    ASSERT_TRUE(show(AppState()));
    ASSERT_TRUE(app->isOnboarding());
    auto* alert = window->findChild<QObject*>("homeFilesAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(alert->property("visible").toBool());

    const QString problem
        = "Couldn't read state.json: it isn't a complete settings file. Varnholt starts with "
          "new settings; the file as it was is kept as state.json.unreadable-20250101T000000Z.";
    app->reportHomeProblem(problem);
    ASSERT_TRUE(waitUntil([&] { return alert->property("visible").toBool(); }));
    EXPECT_EQ(alert->property("title").toString(), "Varnholt’s files");
    const auto* content = alert->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(content, nullptr);
    QStringList texts;
    for (const QQuickItem* item : content->childItems())
        texts.append(item->property("text").toString());
    EXPECT_EQ(texts, QStringList {problem});
    save("main-window-home-files");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app->homeProblem(); }));
}

TEST_F(MainWindowTest, TheEditorSheetIsOpenExactlyWhileADraftIs)
{
    ASSERT_TRUE(show(onboarded({source("Downloads")})));
    EXPECT_EQ(editorSheet(), nullptr);

    app->projects().beginNewProject();
    QObject* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = editorSheet();
        return sheet && sheet->property("opened").toBool();
    }));
    save("main-window-editor-sheet");
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !app->projects().projectDraft(); }));
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));

    app->projects().beginNewProject();
    ASSERT_TRUE(waitUntil([&] { return sheet->property("opened").toBool(); }));
    app->projects().setProjectDraft(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return !sheet->property("visible").toBool(); }));
}

TEST_F(MainWindowTest, ANoticeShowsAboveTheBottomAndANewOneReplacesIt)
{
    ASSERT_TRUE(show(onboarded({source("Downloads")})));
    QDir().mkpath(environment.root() + "/Work/Client Proofs");
    awaitTask(app->projects().makeProjects({environment.root() + "/Work/Client Proofs"}, 0, true));
    ASSERT_TRUE(waitUntil([&] { return banners().size() == 1; }));
    QQuickItem* banner = banners().first();
    const auto area = [&] { return banner->mapRectToScene(banner->boundingRect()); };
    // It comes to rest above the bottom, in the detail column, not over the sidebar.
    EXPECT_TRUE(waitUntil([&] { return std::abs(area().bottom() - (window->height() - 116)) <= 1.0; }))
        << area().bottom();
    EXPECT_GT(area().left(), 240);
    save("main-window-notice");

    awaitTask(app->projects().makeProjects({environment.root() + "/Work/missing"}, 0, true));
    // The old banner leaves while the new one comes; then one is left.
    ASSERT_TRUE(waitUntil([&] { return banners().size() == 1 && banners().first() != banner; }));
    save("main-window-problem-notice");

    app->projects().setProjectNotice(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return banners().isEmpty(); }));
}

TEST_F(MainWindowTest, OnboardingAndTheWorkingLayoutSwitchWithTheModel)
{
    AppState state = onboarded({source("Downloads")});
    state.onboarded = false;
    ASSERT_TRUE(show(state));
    save("main-window-onboarding");

    // Finishing the first run starts sorting the folders switched on there.
    auto* onboarding = window->findChild<OnboardingModel*>();
    ASSERT_NE(onboarding, nullptr);
    onboarding->finish();
    EXPECT_FALSE(app->isOnboarding());
    EXPECT_EQ(app->state().sources.size(), 1);
    save("main-window-source");
    app->setSelection(SidebarItem::source(QUuid::createUuid()));
    save("main-window-folder-gone");
}

// A project whose folders can't be made says why in the sheet's bottom bar, on every Save, and the
// window opens no "Folder access" alert over the sheet.
TEST_F(MainWindowTest, AProjectThatCannotBeSavedSaysWhyInTheSheetOnly)
{
    ASSERT_TRUE(show(onboarded({source("Downloads")})));
    // No folder can be made under a file, whoever runs the test.
    const QString blocker = writeFile(environment.root() + "/Work/file-not-folder");
    auto* alert = window->findChild<QObject*>("folderAccessAlert");
    ASSERT_NE(alert, nullptr);
    QSignalSpy alertShown(alert, SIGNAL(visibleChanged()));
    QObject* sheet = openEditorSheet();
    ASSERT_NE(sheet, nullptr);
    auto* editor = sheet->property("editor").value<ProjectEditor*>();
    ASSERT_NE(editor, nullptr);
    editor->chooseFolder(QUrl::fromLocalFile(blocker));
    editor->addSubfolder();
    editor->setRoleFolder(0, "Renders");
    type("Renders");
    auto* problem = window->findChild<QQuickItem*>("problem");
    ASSERT_NE(problem, nullptr);

    for (int attempt = 1; attempt <= 2; ++attempt) {
        // An edit clears the last problem.
        type(QString::number(attempt));
        ASSERT_TRUE(waitUntil([&] { return !problem->isVisible(); }));
        QTest::keyClick(window, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); })) << "save " << attempt;
        EXPECT_TRUE(problem->property("text").toString().contains("file-not-folder"))
            << problem->property("text").toString().toStdString();
        // Whatever the failure left for later has run once the window has drawn twice more.
        QSignalSpy frames(window, &QQuickWindow::frameSwapped);
        window->update();
        ASSERT_TRUE(waitUntil([&] {
            window->update();
            return frames.size() >= 2;
        }));
        EXPECT_TRUE(alertShown.isEmpty()) << "save " << attempt;
        EXPECT_FALSE(alert->property("visible").toBool()) << "save " << attempt;
        EXPECT_EQ(app->accessProblem(), std::nullopt);
        EXPECT_TRUE(sheet->property("opened").toBool());
    }
    EXPECT_TRUE(app->state().projects.isEmpty());
}

// While the editor sheet is open the menu bar still answers, to the pointer and to its Alt keys;
// the commands that act on the sorting screen's cards are off, and Toggle Grid works.
TEST_F(MainWindowTest, TheMenuBarAnswersWhileTheEditorSheetIsOpen)
{
    const Source downloads = source("Downloads");
    writeFile(downloads.path + "/notes.txt", "notes");
    ASSERT_TRUE(show(onboarded({downloads})));
    TriageModel* model = app->sources().triageModel(downloads.id);
    ASSERT_NE(model, nullptr);
    ASSERT_FALSE(model->isGrid());
    QObject* sheet = openEditorSheet();
    ASSERT_NE(sheet, nullptr);
    auto* name = window->findChild<QQuickItem*>("nameField");
    // The keyboard goes round the sheet's controls and never leaves it.
    QQuickItem* sheetItem = name;
    while (sheetItem->parentItem() && sheetItem->parentItem() != window->contentItem()
        && !sheetItem->parentItem()->inherits("QQuickOverlay"))
        sheetItem = sheetItem->parentItem();
    ASSERT_TRUE(sheetItem->parentItem() && sheetItem->parentItem()->inherits("QQuickOverlay"));
    for (int press = 0; press < 30; ++press) {
        QTest::keyClick(window, Qt::Key_Tab);
        QQuickItem* focused = window->activeFocusItem();
        ASSERT_TRUE(focused && (focused == sheetItem || sheetItem->isAncestorOf(focused)))
            << press << " " << (focused ? focused->metaObject()->className() : "none");
    }
    name->forceActiveFocus();
    // The content beside the sheet takes no click: the sorting screen would take the keyboard.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(window->width() - 120, window->height() / 2));
    EXPECT_TRUE(name->hasActiveFocus());

    // Alt+S opens the Sort menu rather than typing into the name field.
    QObject* sortMenu = menu("&Sort");
    ASSERT_NE(sortMenu, nullptr);
    QTest::keyClick(window, Qt::Key_S, Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return sortMenu->property("opened").toBool(); }));
    EXPECT_EQ(name->property("text").toString(), "");
    save("main-window-sort-menu-over-sheet");

    const QList<std::pair<QString, bool>> rows {{"Move to Trash", false}, {"Show in File Manager", false},
        {"Deselect All", false}, {"Toggle Grid", true}, {"Add Folder to Sort…", true},
        {"Show Moves Log", true}};
    QHash<QString, QQuickItem*> shown;
    for (int index = 0; index < sortMenu->property("count").toInt(); ++index) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(sortMenu, "itemAt", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        if (row)
            shown.insert(row->property("text").toString(), row);
    }
    for (const auto& [title, enabled] : rows) {
        const QQuickItem* row = shown.value(title);
        EXPECT_NE(row, nullptr) << title.toStdString() << " is not in the menu";
        if (row)
            EXPECT_EQ(row->isEnabled(), enabled) << title.toStdString();
    }
    QQuickItem* toggleGrid = shown.value("Toggle Grid");
    ASSERT_NE(toggleGrid, nullptr);
    click(toggleGrid);
    EXPECT_TRUE(waitUntil([&] { return model->isGrid(); }));
    EXPECT_TRUE(waitUntil([&] { return !sortMenu->property("visible").toBool(); }));
    EXPECT_TRUE(sheet->property("opened").toBool());

    // A click on the menu bar opens its menu; Escape closes the menu first, then the sheet.
    auto* menuBar = window->property("menuBar").value<QQuickItem*>();
    ASSERT_NE(menuBar, nullptr);
    QQuickItem* fileTitle = nullptr;
    QMetaObject::invokeMethod(menuBar, "itemAt", Q_RETURN_ARG(QQuickItem*, fileTitle), Q_ARG(int, 0));
    ASSERT_NE(fileTitle, nullptr);
    QObject* fileMenu = menu("&File");
    ASSERT_NE(fileMenu, nullptr);
    click(fileTitle);
    ASSERT_TRUE(waitUntil([&] { return fileMenu->property("opened").toBool(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !fileMenu->property("visible").toBool(); }));
    EXPECT_TRUE(sheet->property("opened").toBool());
    ASSERT_TRUE(waitUntil([&] { return name->hasActiveFocus(); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !app->projects().projectDraft(); }));
}

// Under a dark desktop palette the window is dark and what it names reads light on it: a card's
// title, a project's name in the sidebar, and the Offload page's texts.
TEST_F(MainWindowTest, ADarkPaletteGivesADarkWindowWithReadableNames)
{
    useDarkPalette();
    struct LightAgain
    {
        ~LightAgain() { QGuiApplication::setPalette(QPalette()); }
    } lightAgain;
    const Source downloads = source("Downloads");
    writeFile(downloads.path + "/Quarterly report.pdf", "pages");
    AppState state = onboarded({downloads});
    state.projects.append({QUuid::createUuid(), "Acme Rebrand", source("Acme").path, 2, {}, true, std::nullopt,
        std::nullopt});
    ASSERT_TRUE(show(state));
    const auto shown = [&](const char* name) {
        QQuickItem* found = nullptr;
        const bool laidOut = waitUntil([&] {
            const QList<QQuickItem*> items = visibleItems(window->contentItem(), name);
            found = items.isEmpty() ? nullptr : items.first();
            return found && found->width() > 0;
        });
        return laidOut ? found : nullptr;
    };
    const auto contrast = [&](QQuickItem* item) {
        const QImage picture = window->grabWindow();
        const qreal ratio = picture.devicePixelRatio();
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return inkContrast(picture, QRectF(box.topLeft() * ratio, box.size() * ratio).toAlignedRect());
    };
    QQuickItem* title = shown("cardTitle");
    QQuickItem* project = shown("projectName");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(project, nullptr);
    save("main-window-dark");
    EXPECT_GE(contrast(title), 4.5);
    EXPECT_GE(contrast(project), 4.5);

    app->setSelection(SidebarItem::offload());
    QQuickItem* heading = shown("contentUnavailableTitle");
    ASSERT_NE(heading, nullptr);
    save("main-window-dark-offload");
    EXPECT_GE(contrast(heading), 4.5);
    const QImage picture = window->grabWindow();
    const QPointF corner = heading->mapToScene({-20, -20});
    EXPECT_LT(QColor(picture.pixel((corner * picture.devicePixelRatio()).toPoint())).lightnessF(), 0.4)
        << "the page's ground is dark";
}

// The window's minimum fits the screen, and at the smallest a 1024 by 640 screen leaves it (its
// title bar and a panel taken off) the sorting screen's bottom bar, the editor's buttons and the
// practice's footer are all inside the window.
TEST_F(MainWindowTest, EveryScreenFitsTheSmallestWindowOfASmallScreen)
{
    AppState state = onboarded({source("Downloads")});
    writeFile(state.sources.first().path + "/Quarterly report.pdf", "pages");
    state.onboarded = false;
    ASSERT_TRUE(show(state));
    const QSize available = window->screen()->availableSize();
    EXPECT_LE(window->minimumWidth(), available.width());
    EXPECT_LE(window->minimumHeight(), available.height());
    window->resize(1000, 560);

    const auto inside = [&](const char* name) {
        QQuickItem* item = nullptr;
        const bool shown = waitUntil([&] {
            const QList<QQuickItem*> items = visibleItems(window->contentItem(), name);
            item = items.isEmpty() ? nullptr : items.first();
            return item && item->width() > 0;
        });
        if (!shown)
            return testing::AssertionFailure() << name << " is not shown";
        const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (!QRectF(0, 0, window->width(), window->height()).contains(box))
            return testing::AssertionFailure() << name << " lies at " << box.x() << "," << box.y() << " "
                                               << box.width() << "x" << box.height() << ", out of the window";
        return testing::AssertionSuccess();
    };

    auto* onboarding = window->findChild<OnboardingModel*>();
    ASSERT_NE(onboarding, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        if (onboarding->step() != OnboardingModel::Practice)
            onboarding->next();
        return onboarding->step() == OnboardingModel::Practice;
    }));
    save("main-window-small-practice");
    EXPECT_TRUE(inside("startSortingButton"));
    EXPECT_TRUE(inside("practiceLegend"));

    onboarding->finish();
    ASSERT_FALSE(app->isOnboarding());
    save("main-window-small-sorting");
    EXPECT_TRUE(inside("trashButton"));
    EXPECT_TRUE(inside("gridButton"));

    app->projects().beginNewProject();
    save("main-window-small-editor");
    EXPECT_TRUE(inside("save"));
    EXPECT_TRUE(inside("cancel"));
}
