#include "triage/TriageScreen.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "engine/CardFixtures.h"
#include "engine/TriageModel.h"
#include "model/StoredForm.h"

#include "engine/RunningFileTasks.h"
#include "platform/Trash.h"

#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace cardFixtures;

namespace {

// A screen over cards made in memory; Acme is suggested for names with "acme".
class TriageScreenTest : public ::testing::Test
{
protected:
    TriageScreenTest() { screen.setModel(&model); }

    AppState makeState()
    {
        AppState state;
        state.projects = {acme};
        state.onboarded = true;
        state.hints.byToken = {{"acme", {{stored::uuidText(acme.id), 5}}}};
        return state;
    }

    bool press(int key, const QString& text, Qt::KeyboardModifiers modifiers = {})
    {
        return screen.handleKey(key, int(modifiers), text);
    }

    TestEnvironment environment;
    Project acme {QUuid::createUuid(), "Acme", environment.root() + "/Acme", 0, {}, true, {}, {}};
    AppModel app {makeState()};
    TriageModel model {Source {QUuid::createUuid(), "Downloads", "/home/me/Downloads", "folder"}, &app};
    TriageScreen screen;
};

} // namespace

TEST(TriageScreenSubtitle, CountsFilesAndCards)
{
    const struct
    {
        bool scanError;
        bool loading;
        int files;
        int cards;
        const char* expected;
    } cases[] = {
        {true, true, 3, 3, "Folder unavailable"},
        {false, true, 3, 3, "Looking…"},
        {false, false, 7, 3, "7 files in 3 cards"},
        {false, false, 5, 1, "5 files in 1 card"},
        {false, false, 4, 4, "4 to sort"},
        {false, false, 0, 0, "0 to sort"},
        {false, false, 12345, 12345, "12345 to sort"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TriageScreen::subtitleFor(c.scanError, c.loading, c.files, c.cards), c.expected)
            << c.expected;
}

// An open card takes only Escape (the preview first) and a bare U, which splits just that card.
TEST_F(TriageScreenTest, AnOpenCardTakesOnlyEscapeAndU)
{
    const FileItem pair = *FileItem::batch(cards({{"a.pdf", 0}, {"b.pdf", 0}}));
    model.applyScan({pair, card({"c.pdf", 1})}, false);
    screen.setExpandedID(pair.url);

    EXPECT_FALSE(press(Qt::Key_Delete, "\x7f"));
    EXPECT_FALSE(press(Qt::Key_1, "1"));
    EXPECT_FALSE(press(Qt::Key_U, "U", Qt::ShiftModifier));
    EXPECT_EQ(model.queue().size(), 2);

    model.setPreviewURL(pair.url);
    EXPECT_TRUE(press(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(model.previewURL());
    EXPECT_EQ(screen.expandedID(), pair.url);
    EXPECT_TRUE(press(Qt::Key_Escape, "\x1b"));
    EXPECT_EQ(screen.expandedID(), "");

    screen.setExpandedID(pair.url);
    EXPECT_TRUE(press(Qt::Key_U, "u"));
    EXPECT_EQ(describe(model.queue()), (QStringList {"a.pdf", "b.pdf", "c.pdf"}));
    EXPECT_EQ(screen.expandedID(), "");

    // A card that is no longer queued is no longer open: keys act as usual.
    screen.setExpandedID(card({"gone.pdf", 0}).url);
    EXPECT_TRUE(press(Qt::Key_S, "s"));
    EXPECT_EQ(describe(model.queue()), (QStringList {"b.pdf", "c.pdf", "a.pdf"}));
}

TEST_F(TriageScreenTest, TheOpenCardClosesWhenTheDeckMovesOn)
{
    const FileItem pair = *FileItem::batch(cards({{"a.pdf", 0}, {"b.pdf", 0}}));
    model.applyScan({pair, card({"c.pdf", 1})}, false);
    screen.setExpandedID(pair.url);
    model.skip();
    EXPECT_EQ(screen.expandedID(), "");

    screen.setExpandedID(pair.url);
    model.toggleGrid();
    EXPECT_EQ(screen.expandedID(), "");
}

TEST_F(TriageScreenTest, TheEditorAndAConflictTakeEveryKey)
{
    model.applyScan({card({"a.pdf", 0}), card({"b.pdf", 1})}, false);
    app.projects().setProjectDraft(ProjectDraft {acme, false});
    EXPECT_FALSE(press(Qt::Key_1, "1"));
    EXPECT_FALSE(press(Qt::Key_S, "s"));
    EXPECT_FALSE(screen.claimsKey(Qt::Key_Backspace, 0, "\b"));
    app.projects().setProjectDraft(std::nullopt);

    model.setConflict(ConflictPrompt {
        QUuid::createUuid(), model.queue().first(), acme.rootPath + "/a.pdf", acme, Role::topLevel()});
    EXPECT_FALSE(press(Qt::Key_Space, " "));
    EXPECT_FALSE(model.previewURL());
    model.setConflict(std::nullopt);

    EXPECT_TRUE(press(Qt::Key_Space, " "));
    EXPECT_TRUE(model.previewURL());
}

// The middle of the hint row names the next useful key for the front card.
TEST_F(TriageScreenTest, TheHintNamesTheNextUsefulKey)
{
    FileItem duplicate = card({"b (1).pdf", 0});
    duplicate.duplicateOf = card({"b.pdf", 0}).url;
    const struct
    {
        QList<FileItem> queue;
        bool grid;
        const char* key;
        const char* text;
    } cases[] = {
        {{card({"plain.pdf", 0})}, false, "S", "skip"},
        {{card({"acme brief.pdf", 0})}, false, "⏎", "accept suggestion"},
        {{duplicate}, false, "⏎", "trash duplicate"},
        {{card({"plain.pdf", 0})}, true, "⏎", "accept suggestion"},
    };
    for (const auto& c : cases) {
        model.applyScan(c.queue, false);
        if (model.isGrid() != c.grid)
            model.toggleGrid();
        EXPECT_EQ(screen.nextActionKey(), c.key) << c.text;
        EXPECT_EQ(screen.nextActionText(), c.text) << c.text;
    }
}

// The name-clash sheet shows once both files have been looked at, and never for a prompt that has
// been answered meanwhile.
TEST_F(TriageScreenTest, AClashShowsBothFilesOnlyWhileItsPromptStands)
{
    FileItem incoming = card({"brief.pdf", 0});
    incoming.url = writeFile(environment.root() + "/Downloads/brief.pdf", QByteArray(1100, 'b'));
    const QString existing = writeFile(acme.rootPath + "/brief.pdf", "an older brief");
    const ConflictPrompt prompt {QUuid::createUuid(), incoming, existing, acme, Role::topLevel()};

    model.setConflict(prompt);
    model.setConflict(std::nullopt);
    ASSERT_TRUE(waitForBackgroundWork());
    EXPECT_TRUE(screen.conflictDetails().isEmpty());

    model.setConflict(prompt);
    ASSERT_TRUE(waitUntil([&] { return !screen.conflictDetails().isEmpty(); }));
    const QVariantMap details = screen.conflictDetails();
    EXPECT_EQ(details.value("id").toString(), stored::uuidText(prompt.id));
    EXPECT_EQ(details.value("title").toString(), "brief.pdf is already in Acme");
    // Sizes as the cards write them.
    for (const auto& [side, path, size] : {std::tuple {"incoming", incoming.url, "1 KB"},
             std::tuple {"existing", existing, "14 bytes"}}) {
        const QVariantMap tile = details.value(side).toMap();
        EXPECT_EQ(tile.value("path").toString(), path) << side;
        EXPECT_EQ(tile.value("size").toString(), size) << side;
        EXPECT_FALSE(tile.value("date").toString().isEmpty()) << side;
    }
}

// The name-clash sheet answers a key only once it has been on screen for a moment: a key typed
// ahead for the next card, and the repeats of a held key, answer nothing. A sheet shown for one
// prompt does not count for the next. The answer goes through the screen to the model, which
// carries it out from its own copy of the prompt it closes.
TEST_F(TriageScreenTest, TheClashSheetTakesOnlyKeysPressedWhileItWasSeen)
{
    using namespace std::chrono_literals;
    std::chrono::steady_clock::time_point now;
    screen.setClock([&] { return now; });
    const auto sheetKey = [&](int key, const QString& text, bool repeat = false) {
        return screen.handleConflictKey(key, 0, text, repeat);
    };
    const auto showPrompt = [&](const QString& name) {
        // Only the model holds the prompt, as when filing makes it.
        FileItem incoming = card({name, 0});
        incoming.url = writeFile(environment.root() + "/Downloads/" + name, "the new " + name.toUtf8());
        writeFile(acme.rootPath + "/" + name, "an older " + name.toUtf8());
        model.setConflict(ConflictPrompt {
            QUuid::createUuid(), incoming, acme.rootPath + "/" + name, acme, Role::topLevel()});
        return waitUntil([&] { return !screen.conflictDetails().isEmpty(); });
    };
    const auto shownID = [&] { return screen.conflictDetails().value("id").toString(); };

    ASSERT_TRUE(showPrompt("brief.pdf"));
    EXPECT_TRUE(sheetKey(Qt::Key_Return, "\r")) << "typed ahead: used up, answering nothing";
    screen.noteConflictShown(QUuid::createUuid().toString());
    EXPECT_TRUE(sheetKey(Qt::Key_Return, "\r"));
    screen.noteConflictShown(shownID());
    now += 499ms;
    EXPECT_TRUE(sheetKey(Qt::Key_Return, "\r"));
    now += 1ms;
    EXPECT_TRUE(sheetKey(Qt::Key_Return, "\r", true)) << "a held key";
    EXPECT_FALSE(sheetKey(Qt::Key_1, "1"));
    EXPECT_TRUE(model.conflict());

    EXPECT_TRUE(sheetKey(Qt::Key_Return, "\r"));
    EXPECT_FALSE(model.conflict());
    ASSERT_TRUE(waitUntil([] { return RunningFileTasks::shared().count() == 0; }));
    EXPECT_EQ(readFile(acme.rootPath + "/brief.pdf"), "the new brief.pdf");
    EXPECT_FALSE(QFile::exists(environment.root() + "/Downloads/brief.pdf"));
    EXPECT_EQ(readFile(homeTrashFolder() + "/files/brief.pdf"), "an older brief.pdf");

    ASSERT_TRUE(showPrompt("notes.txt"));
    now += 1h;
    EXPECT_TRUE(sheetKey(Qt::Key_Escape, "\x1b")) << "not yet seen";
    screen.noteConflictShown(shownID());
    now += 500ms;
    EXPECT_TRUE(sheetKey(Qt::Key_Escape, "\x1b"));
    EXPECT_FALSE(model.conflict());
    EXPECT_EQ(readFile(environment.root() + "/Downloads/notes.txt"), "the new notes.txt");
}
