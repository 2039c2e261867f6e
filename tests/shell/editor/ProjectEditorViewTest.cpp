/*
 * Opens the project editor sheet in a real window, works it with synthetic mouse and key events,
 * and checks both the items on screen and the AppModel state behind them. A test fills an
 * AppState, builds app from it, then calls load(), which sets the window that the lookup and input
 * helpers read. Items are found by objectName or label, and clicks end in settle(), because popups
 * and layout change over several event loop turns. TearDown fails a test whose QML printed
 * warnings.
 */
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "shell/editor/ProjectEditor.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Depth-first search that returns the first visible button with this label, or nullptr. The class
// check passes over a plain text item inside a button that carries the same label, so a click gets
// the button itself.
QQuickItem* findText(QQuickItem* root, const QString& text)
{
    if (root->isVisible() && root->property("text").toString() == text
        && root->inherits("QQuickAbstractButton"))
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findText(child, text))
            return found;
    }
    return nullptr;
}

// Hidden items match too, which lets shows() look at their visibility. Where several rows hold an
// item of the same name, the first in tree order is returned.
QQuickItem* findItem(QQuickItem* root, const QString& name)
{
    if (root->objectName() == name)
        return root;
    for (QQuickItem* child : root->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

class ProjectEditorViewTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    std::unique_ptr<QmlWarnings> warnings;
    // Not owned: it is the engine's root object and is gone once the engine is reset.
    QQuickWindow* window = nullptr;

    void TearDown() override
    {
        // Null when a test ended before load() got as far as creating it.
        if (warnings) {
            EXPECT_TRUE(warnings->messages().isEmpty()) << warnings->messages().join('\n').toStdString();
        }
        // Reverse order of creation: warnings was built on the engine, and the QML objects owned
        // by the engine must go before the model they show.
        warnings.reset();
        engine.reset();
        app.reset();
    }

    QString folder(const QString& relative)
    {
        const QString path = environment.root() + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

    // The sheet hosted as the root view hosts it: declared once, opening on its own.
    void load()
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        // Attached before loadData(), so that warnings printed while the sheet is created count as
        // well.
        warnings = std::make_unique<QmlWarnings>(*engine);
        engine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Varnholt
            ApplicationWindow { width: 1000; height: 720; visible: true; ProjectEditorView {} }
        )");
        // loadData() returns nothing; a QML error shows only as an empty list of root objects.
        ASSERT_EQ(engine->rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine->rootObjects().first());
        ASSERT_TRUE(window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, waitBudget(eventWait)));
        // Shortcuts only reach the active window.
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, waitBudget(eventWait)));
    }

    // Searches the QObject tree, whereas item() walks the visual tree below the window's content
    // item.
    QObject* sheet() const { return window->findChild<QObject*>("projectEditor"); }
    ProjectEditor* editor() const { return qvariant_cast<ProjectEditor*>(sheet()->property("editor")); }
    bool sheetOpen() const { return sheet()->property("opened").toBool(); }
    // Waits out the sheet's transition; true when it ends open (or closed).
    bool sheetSettles(bool open) const
    {
        // The two properties can differ while a transition runs, so both have to reach the wanted
        // value before the sheet counts as settled.
        return waitUntil(
            [&] { return sheetOpen() == open && sheet()->property("visible").toBool() == open; });
    }

    QQuickItem* item(const QString& name) const { return findItem(window->contentItem(), name); }
    QString text(const QString& name) const
    {
        // A missing item gives a text such as "<no save>", so the failed comparison names it
        // instead of crashing on a null pointer.
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    bool shows(const QString& name) const
    {
        // False for a missing item as well as for a hidden one; isVisible() also takes hidden
        // parents into account.
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }

    void click(QQuickItem* target)
    {
        ASSERT_TRUE(target);
        // mouseClick() wants window coordinates, so the item's centre is mapped to the scene
        // first.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }

    void type(const char* text)
    {
        // Sends one key click per character to whatever has the focus, so callers click the field
        // first. Nothing is waited for here.
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    // Waits until sheets, popups and their contents have come or gone and are laid out.
    void settle() { EXPECT_TRUE(waitUntil([&] { return isSettled(window); })); }
    void screenshot(const QString& name) { window->grabWindow().save(artefactFolder() + "/" + name); }
};

} // namespace

TEST_F(ProjectEditorViewTest, ANewProjectSheetSavesWithReturnAndClosesWithEscape)
{
    AppState state;
    state.onboarded = true;
    app = std::make_unique<AppModel>(state);
    // The draft exists before load(), so the sheet is already opening when the window appears. The
    // second round below begins its draft with the window up.
    app->projects().beginNewProject();
    load();
    settle();

    ASSERT_TRUE(sheetSettles(true));
    EXPECT_EQ(text("save"), "Create Project");
    EXPECT_FALSE(shows("remove"));
    EXPECT_TRUE(shows("noSubfolders"));
    EXPECT_FALSE(shows("useExisting")) << "hidden until a folder is chosen";
    EXPECT_FALSE(shows("offloadedSection"));
    EXPECT_FALSE(shows("problem"));
    screenshot("project-editor-new.png");

    // Saving without a name is refused: the sheet stays and shows the problem.
    QTest::keyClick(window, Qt::Key_Return);
    EXPECT_TRUE(shows("problem"));
    EXPECT_EQ(text("problem"), "Give the project a name.");
    screenshot("project-editor-problem.png");

    // The folder picker comes and goes without touching the sheet.
    click(item("chooseFolder"));
    QObject* picker = sheet()->findChild<QObject*>("folderDialog");
    ASSERT_TRUE(picker);
    QObject* pickerSheet = nullptr;
    // The chooser is looked up again on each poll, since it need not exist yet right after the
    // click.
    ASSERT_TRUE(waitUntil([&] {
        pickerSheet = picker->findChild<QObject*>("folderChooserSheet");
        return pickerSheet && pickerSheet->property("opened").toBool();
    }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !picker->property("showing").toBool(); }));
    settle();
    // The Escape that closed the picker must not have reached the sheet, and the root path stays
    // empty.
    EXPECT_TRUE(sheetSettles(true));
    EXPECT_EQ(editor()->rootPath(), "");

    editor()->chooseFolder(QUrl::fromLocalFile(folder("Work/Brand refresh")));
    settle();
    EXPECT_FALSE(shows("problem")) << "an edit clears the problem";
    EXPECT_TRUE(shows("useExisting"));
    // Adds the first role, which starts with the key "a" and is roles[0] in the checks below.
    click(item("addSubfolder"));
    EXPECT_FALSE(shows("noSubfolders"));

    // The key cap keeps one lower-case letter, whatever is typed.
    QQuickItem* key = item("keyField");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->property("text").toString(), "a");
    click(key);
    type("L");
    EXPECT_EQ(key->property("text").toString(), "l");
    EXPECT_EQ(editor()->project().roles[0].key, "l");
    type("7");
    EXPECT_EQ(key->property("text").toString(), "l");
    type("k");
    EXPECT_EQ(key->property("text").toString(), "k");

    click(item("folderField"));
    type("01 Links");
    EXPECT_EQ(editor()->project().roles[0].folder, "01 Links");
    settle();
    EXPECT_TRUE(shows("hint"));
    // The leading number is left out of the shown name: "01 Links" becomes "Links".
    EXPECT_EQ(text("hint"), "Shows as Links");
    screenshot("project-editor-new-filled.png");

    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_TRUE(sheetSettles(false));
    // Escape drops the draft with its folder and role, and no project is stored.
    EXPECT_EQ(app->projects().projectDraft(), std::nullopt);
    EXPECT_TRUE(app->state().projects.isEmpty());

    // Opening again starts afresh; Return saves.
    app->projects().beginNewProject();
    settle();
    ASSERT_TRUE(sheetSettles(true));
    EXPECT_EQ(editor()->project().roles.size(), 0);
    const QString acme = folder("Work/Acme");
    editor()->chooseFolder(QUrl::fromLocalFile(acme));
    click(item("templates"));
    // Entries of the templates menu are buttons found by their label; the click before has
    // settled, so the menu is up.
    click(findText(window->contentItem(), "Motion"));
    EXPECT_EQ(editor()->project().roles.size(), 6);
    QTest::keyClick(window, Qt::Key_Return);
    settle();
    EXPECT_TRUE(sheetSettles(false));
    ASSERT_EQ(app->state().projects.size(), 1);
    // No name was typed: it comes from the last part of the chosen folder's path.
    EXPECT_EQ(app->state().projects[0].name, "Acme");
    // Saving also creates the template's subfolders on disk.
    EXPECT_TRUE(QDir(acme + "/Footage").exists());
}

TEST_F(ProjectEditorViewTest, AnExistingProjectSheetShowsItsSubfoldersKindsAndOffload)
{
    using K = FileKind;
    const QString root = folder("Work/Brand refresh");
    // Of the four stored subfolders, only this one is made on disk.
    folder("Work/Brand refresh/Links");
    Project stored {QUuid::createUuid(), "Brand refresh", root, 2,
        {{QUuid::createUuid(), "l", "Links", {K::image, K::vector, K::design, K::font, K::video}},
            {QUuid::createUuid(), "r", "02 Renders", {K::video}},
            {QUuid::createUuid(), "d", "Deliverables", {K::document, K::presentation, K::spreadsheet}},
            {QUuid::createUuid(), "m", "Misc", {}}},
        true,
        OffloadNote {"Archive 2", std::nullopt, "/Projects/Brand refresh", QDateTime::currentDateTimeUtc()},
        std::nullopt};
    AppState state;
    state.onboarded = true;
    state.projects = {stored};
    app = std::make_unique<AppModel>(state);
    load();
    // Without a draft the sheet stays closed, though a project is stored.
    EXPECT_TRUE(sheetSettles(false));

    app->projects().setProjectDraft(ProjectDraft {stored, false});
    settle();
    ASSERT_TRUE(sheetSettles(true));
    EXPECT_EQ(text("save"), "Save");
    EXPECT_TRUE(shows("remove"));
    EXPECT_TRUE(shows("offloadedSection"));
    EXPECT_FALSE(shows("noSubfolders"));
    // Role 0 was stored as "Links", and the hint below names that old folder.
    editor()->setRoleFolder(0, "Graphics");
    settle();
    screenshot("project-editor-existing.png");
    EXPECT_EQ(text("hint"), "Files already in Links stay there");

    // Each role has such a pill; the lookup returns the first, which belongs to roles[0].
    click(item("kindsPill"));
    EXPECT_TRUE(shows("kindPicker"));
    screenshot("project-editor-kinds.png");
    // Toggles are named after the number of their FileKind. Audio is not among the five kinds
    // stored for this role, so one click adds it.
    click(item("kindToggle" + QString::number(int(K::audio))));
    EXPECT_TRUE(editor()->project().roles[0].accepts.contains(K::audio));
    EXPECT_TRUE(shows("kindPicker")) << "the picker stays open while kinds are toggled";

    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(shows("kindPicker"));
    EXPECT_TRUE(sheetSettles(true)) << "Escape closes the picker first";

    // The third unsaved edit after the folder name and the audio kind. Cancel has to discard them
    // together, which the comparison with the whole stored project proves.
    editor()->markBackOnComputer();
    settle();
    EXPECT_FALSE(shows("offloadedSection"));
    click(item("cancel"));
    EXPECT_TRUE(sheetSettles(false));
    EXPECT_EQ(app->state().projects[0], stored) << "Cancel saves nothing";
}
