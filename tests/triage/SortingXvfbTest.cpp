#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"
#include "model/MoveRecord.h"
#include "model/StoredForm.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

// The real program on a virtual X display, sorting a Downloads folder from the keyboard.
namespace {

QList<MoveRecord> journal()
{
    QList<MoveRecord> records;
    const QList<QByteArray> lines = readFile(journalPath()).split('\n');
    for (const QByteArray& line : lines) {
        if (!line.trimmed().isEmpty())
            records.append(moveRecordFromJson(QJsonDocument::fromJson(line).object()));
    }
    return records;
}

bool journalHas(MoveStep::Kind kind, const QString& from, const QString& to)
{
    for (const MoveRecord& record : journal()) {
        for (const MoveStep& step : record.steps) {
            if (step.kind == kind && step.first == from && (to.isEmpty() || step.second == to))
                return true;
        }
    }
    return false;
}

Role role(const QString& key, const QString& folder, QSet<FileKind> accepts)
{
    return {QUuid::createUuid(), key, folder, std::move(accepts)};
}

// Turns on the display's repeating of held keys; true when it is on.
bool repeatHeldKeys()
{
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    const uint32_t on = XCB_AUTO_REPEAT_MODE_ON;
    xcb_change_keyboard_control(connection, XCB_KB_AUTO_REPEAT_MODE, &on);
    const std::unique_ptr<xcb_get_keyboard_control_reply_t, decltype(&std::free)> control(
        xcb_get_keyboard_control_reply(connection, xcb_get_keyboard_control(connection), nullptr), &std::free);
    return control && control->global_auto_repeat == XCB_AUTO_REPEAT_MODE_ON;
}

// Writes the files in order, each one arriving later than the one before (the folder's deck shows
// the newest first).
void writeInOrder(const QString& folder, const QStringList& names)
{
    QDateTime previous;
    for (const QString& name : names) {
        const QString path = folder + "/" + name;
        do
            writeFile(path, name.toUtf8());
        while (previous.isValid() && QFileInfo(path).metadataChangeTime() <= previous);
        previous = QFileInfo(path).metadataChangeTime();
    }
}

// The program on a folder Downloads, with one project in slot 1: Acme, with the subfolders Docs
// (d, documents) and Images (i, images).
class Sorting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
        QDir().mkpath(acmeFolder + "/Docs");
        QDir().mkpath(acmeFolder + "/Images");
    }

    void TearDown() override
    {
        if (varnholt.state() == QProcess::NotRunning)
            return;
        varnholt.terminate();
        ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
        EXPECT_EQ(varnholt.exitCode(), 0);
    }

    AppState state() const
    {
        AppState state;
        state.onboarded = true;
        state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
        state.projects = {acme};
        return state;
    }

    // Saves the state, starts the program, gives its window the keyboard and waits until the first
    // scan shows the deck, its subtitle reading `shown`.
    void start(const AppState& state, const QString& shown)
    {
        state.save();
        ASSERT_TRUE(bus.isReady());
        varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
        ASSERT_TRUE(startProgram(varnholt));
        ASSERT_TRUE(waitForNames(varnholt, {shown}));
    }

    TestEnvironment environment;
    QString downloads = environment.root() + "/Downloads";
    QString acmeFolder = environment.root() + "/Projects/Acme";
    Project acme {QUuid::createUuid(), "Acme", acmeFolder, 0,
        {role("d", "Docs", {FileKind::document}), role("i", "Images", {FileKind::image})}, true, {}, {}};
    AccessibilityBus bus;
    QProcess varnholt;
};

} // namespace

TEST_F(Sorting, KeysFileTrashAndUndoOnDisk)
{
    // Files that arrive one by one, so the deck shows the newest first: the invoice, the
    // picture, the notes. Batching would make them one card.
    for (const char* name : {"notes.txt", "hero.png", "acme invoice.pdf"}) {
        writeFile(downloads + "/" + name, name);
        ASSERT_TRUE(waitForFileClockTick());
    }
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    AppState sorting = state();
    sorting.lastSeen = QMap<QString, QDateTime>();
    sorting.hints.byToken = {{"acme", {{stored::uuidText(acme.id), 5}}}};
    ASSERT_NO_FATAL_FAILURE(start(sorting, "3 to sort"));
    const auto press = [&](const QString& keys) { xdotool({"key", "--delay", "80", keys}); };

    // Return files the invoice where its suggestion says: Acme, in the subfolder for documents.
    press("Return");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return QFile::exists(acmeFolder + "/Docs/acme invoice.pdf"); }, waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(downloads + "/acme invoice.pdf"));

    // Slot 1, then the letter of a subfolder.
    press("1");
    QTest::qWait(200);
    press("i");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return QFile::exists(acmeFolder + "/Images/hero.png"); }, waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(downloads + "/hero.png"));

    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/notes.txt";
    press("Delete");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(trashed); }, waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(downloads + "/notes.txt"));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return journalHas(MoveStep::Kind::trashed, downloads + "/notes.txt", {}); }));
    // The log line is written the moment the file moves; the undo entry follows on the program's
    // main thread, and then the cleared folder's receipt.
    EXPECT_TRUE(waitForNames(varnholt, {"~Downloads is clear"}));

    // Ctrl+Z is the menu's: undo brings the last file back from the Trash.
    press("ctrl+z");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(downloads + "/notes.txt"); }, waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(trashed));
    EXPECT_EQ(readFile(downloads + "/notes.txt"), "notes.txt");
    EXPECT_TRUE(QFile::exists(acmeFolder + "/Docs/acme invoice.pdf"));
    EXPECT_TRUE(QFile::exists(acmeFolder + "/Images/hero.png"));

    EXPECT_TRUE(journalHas(
        MoveStep::Kind::moved, downloads + "/acme invoice.pdf", acmeFolder + "/Docs/acme invoice.pdf"));
    EXPECT_TRUE(journalHas(MoveStep::Kind::moved, downloads + "/hero.png", acmeFolder + "/Images/hero.png"));

    QTest::qWait(400);
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
        artefactFolder() + "/triage-xvfb.png"));
}

// "1 1 Return" typed fast: the second 1 files the card, its name is taken, and the Return meant for
// the next card reaches the name-clash sheet before anyone can have read it, so it answers nothing.
// Once the sheet has been seen, Return replaces.
TEST_F(Sorting, TheClashSheetIgnoresKeysTypedAhead)
{
    writeFile(acmeFolder + "/Docs/brief.pdf", "an older brief");
    writeFile(downloads + "/brief.pdf", "the new brief");
    ASSERT_NO_FATAL_FAILURE(start(state(), "1 to sort"));

    // The Return comes a moment after the second 1: about when the sheet appears.
    xdotool({"key", "1", "sleep", "0.05", "key", "1", "sleep", "0.25", "key", "Return"});
    ASSERT_TRUE(waitForNames(varnholt, {"Replace existing"}));
    EXPECT_EQ(readFile(acmeFolder + "/Docs/brief.pdf"), "an older brief");
    EXPECT_EQ(readFile(downloads + "/brief.pdf"), "the new brief");
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).toImage().save(
        artefactFolder() + "/clash-sheet-xvfb.png"));

    // Once the sheet has been on screen a moment (later on a busy machine), Return replaces.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            xdotool({"key", "Return"});
            QTest::qWait(500);
            return readFile(acmeFolder + "/Docs/brief.pdf") == "the new brief";
        },
        waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(downloads + "/brief.pdf"));
    EXPECT_EQ(readFile(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/brief.pdf"), "an older brief");
}

// The last card is thrown to the Trash and the window is unmapped at once, so no frame of its flight
// is drawn: the file still goes to the Trash, the flight still lands, and the cleared source shows
// its receipt when the window comes back.
TEST_F(Sorting, ACardTrashedBehindAnUnmappedWindowStillLands)
{
    writeFile(downloads + "/notes.txt", "notes");
    ASSERT_NO_FATAL_FAILURE(start(state(), "1 to sort"));
    const QString window = mainWindowOf(varnholt);
    ASSERT_FALSE(window.isEmpty());

    xdotool({"key", "Delete", "windowunmap", window});
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/notes.txt";
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(trashed); }, waitBudget(10'000)));
    EXPECT_FALSE(QFile::exists(downloads + "/notes.txt"));
    // The flight lands by the clock while nothing is drawn.
    QTest::qWait(waitBudget(2500));
    xdotool({"windowmap", window});
    EXPECT_TRUE(waitForNames(varnholt, {"~Downloads is clear"}));
    EXPECT_TRUE(saveScreen("trashed-while-unmapped"));

    // Undo brings it back: the card's return lands too, and the program stays responsive.
    xdotool({"windowfocus", "--sync", window});
    xdotool({"key", "ctrl+z"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(downloads + "/notes.txt"); }, waitBudget(10'000)));
}

// Delete held down for two seconds, while the display repeats it, trashes the front card and no
// other: then a slot and a subfolder letter file the card that was second.
TEST_F(Sorting, AHeldKeyActsOnce)
{
    ASSERT_TRUE(repeatHeldKeys()) << "the display does not repeat held keys, so the test would show nothing";
    writeInOrder(downloads, {"notes.txt", "hero.png", "minutes.pdf", "plan.txt"});
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    ASSERT_NO_FATAL_FAILURE(start(state(), "4 to sort"));

    xdotool({"keydown", "Delete", "sleep", "2", "keyup", "Delete"});
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(trash + "/plan.txt"); }, 10'000));
    // Keys are read in order: once the card after it is filed, every repeat has been read.
    xdotool({"key", "--delay", "80", "1", "d"});
    const auto files = [](const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); };
    EXPECT_TRUE(waitUntil([&] { return !files(acmeFolder + "/Docs").isEmpty(); }, 10'000));
    EXPECT_EQ(files(acmeFolder + "/Docs"), QStringList {"minutes.pdf"});
    EXPECT_EQ(files(trash), QStringList {"plan.txt"});
    EXPECT_EQ(files(downloads), (QStringList {"hero.png", "notes.txt"}));
}

// The name-clash sheet is a dialog a screen reader hears by its title, with its explanation; Tab
// goes round its three answers and no further, and Space answers with the one it is on.
TEST_F(Sorting, TheClashSheetIsANamedDialogWhoseAnswersTabReaches)
{
    writeFile(acmeFolder + "/Docs/brief.pdf", "an older brief");
    writeFile(downloads + "/brief.pdf", "the new brief");
    ASSERT_NO_FATAL_FAILURE(start(state(), "1 to sort"));
    xdotool({"key", "1"});
    ASSERT_TRUE(waitForNames(varnholt, {"D Docs"}));
    xdotool({"key", "d"});
    const QString title = "brief.pdf is already in Acme / Docs";
    ASSERT_TRUE(waitForNames(varnholt, {title, "~Varnholt never renames files"}));

    EXPECT_TRUE(tabRound(varnholt, {"--within", title, "Skip for now", "Put in _conflicts", "Replace existing"}));
    ASSERT_TRUE(tabRound(varnholt, {"--stop", "Put in _conflicts"}));
    xdotool({"key", "space"});
    EXPECT_TRUE(waitUntil([&] { return readFile(acmeFolder + "/Docs/_conflicts/brief.pdf") == "the new brief"; }));
    EXPECT_EQ(readFile(acmeFolder + "/Docs/brief.pdf"), "an older brief");
}

// In the grid the arrow keys move the selection from card to card, Shift+arrow takes in the next
// one too, and what is selected is what Delete trashes.
TEST_F(Sorting, ArrowKeysMoveTheGridsSelection)
{
    writeInOrder(downloads, {"c.txt", "b.txt", "a.txt"});
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    ASSERT_NO_FATAL_FAILURE(start(state(), "3 to sort"));
    xdotool({"key", "g"});
    ASSERT_TRUE(waitForNames(varnholt, {"Deck"}));
    // The grid opens with the first card (a) selected: Right moves to b, Shift+Right takes in c.
    xdotool({"key", "Right", "shift+Right", "Delete"});
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/";
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(trash + "b.txt") && QFile::exists(trash + "c.txt"); }));
    EXPECT_TRUE(QFile::exists(downloads + "/a.txt"));
}

// The editor's kind picker is a dialog named by its heading and takes the keyboard when it opens;
// the pill names the kinds set, following each toggle. Escape closes the picker alone, the keyboard
// goes back to the pill, and a second Escape closes the editor. The editor itself is reached from
// the sidebar by keyboard.
TEST_F(Sorting, EscapeClosesTheKindPickerAloneAndThenTheEditor)
{
    writeFile(downloads + "/notes.txt", "notes");
    ASSERT_NO_FATAL_FAILURE(start(state(), "1 to sort"));
    ASSERT_TRUE(tabRound(varnholt, {"--stop", "Acme"}));
    xdotool({"key", "Return"});
    const QString pill = "File types this subfolder is suggested for: Document";
    ASSERT_TRUE(waitForNames(varnholt, {"Save", pill}));
    ASSERT_TRUE(tabRound(varnholt, {"--stop", pill}));
    xdotool({"key", "space"});
    ASSERT_TRUE(waitForNames(varnholt, {"--states", "dialog:Suggest this subfolder for:"}));
    EXPECT_TRUE(waitForNames(varnholt, {"~"}, "Image"));
    xdotool({"key", "space"});
    const QString both = "File types this subfolder is suggested for: Image, Document";
    EXPECT_TRUE(waitForNames(varnholt, {"--anywhere", both}));

    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitForNames(varnholt, {"!Suggest this subfolder for", "Save"}, both));
    xdotool({"key", "Escape"});
    EXPECT_TRUE(waitForNames(varnholt, {"!Save", "1 Acme"}));
}

// A toast is announced by itself: a screen reader hears it come as an alert, without looking.
TEST_F(Sorting, AToastIsHeardAsAnAlert)
{
    writeFile(downloads + "/notes.txt", "notes");
    ASSERT_NO_FATAL_FAILURE(start(state(), "1 to sort"));
    QProcess listener;
    listener.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    listener.start("/usr/bin/python3",
        {A11Y_SCRIPTS "/wait_for_alert.py", QString::number(waitBudget(eventWait) / 1000), "has no subfolder on X"});
    ASSERT_TRUE(waitUntil([&] { return listener.canReadLine(); }));
    ASSERT_EQ(listener.readLine().trimmed(), "listening");
    xdotool({"key", "1"});
    ASSERT_TRUE(waitForNames(varnholt, {"D Docs"}));
    xdotool({"key", "x"});
    ASSERT_TRUE(listener.waitForFinished(waitBudget(2 * eventWait)));
    EXPECT_EQ(listener.exitCode(), 0);
}

// Return and Enter belong to the button that has the keyboard: held on Skip, Return skips the front
// card once and files nothing; the card keys still work with the keyboard on a button; Enter on
// Grid opens the grid. Each card would be filed by Return on the screen itself (its suggestion is
// Acme).
TEST_F(Sorting, ReturnAndEnterPressTheFocusedButton)
{
    ASSERT_TRUE(repeatHeldKeys()) << "the display does not repeat held keys, so the test would show less";
    writeInOrder(downloads, {"acme c.pdf", "acme b.pdf", "acme a.pdf"});
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    AppState sorting = state();
    sorting.hints.byToken = {{"acme", {{stored::uuidText(acme.id), 5}}}};
    ASSERT_NO_FATAL_FAILURE(start(sorting, "3 to sort"));
    const auto files = [](const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); };

    ASSERT_TRUE(tabRound(varnholt, {"--stop", "Skip"}));
    xdotool({"keydown", "Return", "sleep", "2", "keyup", "Return"});
    // Keys are read in order: once the digit and letter have filed a card, the Return was read.
    xdotool({"key", "--delay", "80", "1", "d"});
    EXPECT_TRUE(waitUntil([&] { return !files(acmeFolder + "/Docs").isEmpty(); }, 10'000));
    EXPECT_EQ(files(acmeFolder + "/Docs"), QStringList {"acme b.pdf"});
    EXPECT_EQ(files(downloads), (QStringList {"acme a.pdf", "acme c.pdf"}));

    ASSERT_TRUE(tabRound(varnholt, {"--stop", "Grid"}));
    xdotool({"key", "KP_Enter"});
    EXPECT_TRUE(waitForNames(varnholt, {"Deck"}));
    EXPECT_EQ(files(downloads), (QStringList {"acme a.pdf", "acme c.pdf"}));
    EXPECT_EQ(files(acmeFolder + "/Docs"), QStringList {"acme b.pdf"});
}

// A screen reader hears what Delete or a digit acts on: the grid's cards are a list of selectable
// items with the selected ones marked, the count of selected cards is a label, and the folder shown
// is the sidebar's selected row.
TEST_F(Sorting, AScreenReaderHearsWhatIsSelected)
{
    writeInOrder(downloads, {"c.txt", "b.txt", "a.txt"});
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    ASSERT_NO_FATAL_FAILURE(start(state(), "3 to sort"));
    EXPECT_TRUE(waitForNames(varnholt,
        {"--states", "list item:Downloads:selectable,selected", "--states",
            "list item:Offload:selectable,!selected"}));

    xdotool({"key", "g"});
    // The grid opens with the first card selected.
    EXPECT_TRUE(waitForNames(varnholt,
        {"1 selected", "--states", "list:Cards:", "--states", "list item:a.txt:selectable,selected",
            "--states", "list item:b.txt:selectable,!selected"}));
    xdotool({"key", "shift+Right"});
    EXPECT_TRUE(waitForNames(varnholt,
        {"2 selected", "--states", "list item:b.txt:selected", "--states",
            "list item:c.txt:selectable,!selected"}));
}
