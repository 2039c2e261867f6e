/*
 * Exercises the offload page from its two text helpers up to the rendered QML. The fixture makes
 * project folders in a temporary directory, and start() puts them in an AppState, builds the
 * AppModel and binds an OffloadPage to that app's OffloadModel. Tests act through the page and
 * check both page and model, so the model is the state they share with any QML view shown.
 * Measuring, copying and restoring finish later, so results are awaited with waitUntil. Drives
 * have to be mounted before start(), which refreshes the volumes once; a test that changes them
 * afterwards refreshes again itself.
 */
#include "offload/OffloadPage.h"
#include "HookGate.h"
#include "LoopDrive.h"
#include "QmlWarnings.h"
#include "QuickItems.h"
#include "TestSupport.h"
#include "app/AppModel.h"
#include "model/AppState.h"
#include "model/PartialCopies.h"
#include "model/StoredForm.h"
#include "offload/OffloadEngine.h"
#include "offload/OffloadModel.h"

#include <QAccessible>
#include <QCryptographicHash>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <list>
#include <sys/statvfs.h>
#include <unistd.h>

TEST(OffloadPageTexts, StatusBarAndDestination)
{
    using Phase = OffloadProgress::Phase;
    // Copying is the one phase here whose fraction follows the byte counts: 25 of 100 gives 0.25.
    // The others keep a fixed value even with a total of 0: cleaning up stays at 0 for 0 of 0,
    // while done is 1. A missing file name leaves the copying text ending in a space.
    const struct {
        OffloadProgress progress;
        QString status;
        double fraction;
    } cases[] = {
        {{Phase::preparing, 0, 0, std::nullopt}, "Getting ready\u2026", 0},
        {{Phase::copying, 25, 100, QString("still.png")}, "Copying and verifying still.png", 0.25},
        {{Phase::copying, 0, 100, std::nullopt}, "Copying and verifying ", 0},
        {{Phase::cleaningUp, 100, 100, QString("still.png")}, "Verified. Clearing space on this computer\u2026", 1},
        {{Phase::cleaningUp, 0, 0, std::nullopt}, "Verified. Clearing space on this computer\u2026", 0},
        {{Phase::done, 0, 0, std::nullopt}, "Done", 1},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(offloadStatusText(each.progress), each.status);
        EXPECT_DOUBLE_EQ(offloadFraction(each.progress), each.fraction) << each.status.toStdString();
    }

    // The label is relative to the mount point and led by the drive's name. The mount point itself
    // gives "Backup/", and "Backup2" checks that a shared string prefix isn't taken for being
    // inside the drive: that path comes back whole.
    const Volume drive {"1234", "Backup", "/media/alice/Backup", 0, 0, true};
    EXPECT_EQ(destinationLabel("/media/alice/Backup/Projects", drive), "Backup/Projects");
    EXPECT_EQ(destinationLabel("/media/alice/Backup", drive), "Backup/");
    EXPECT_EQ(destinationLabel("/media/alice/Backup2/Projects", drive), "/media/alice/Backup2/Projects");
}

namespace {

// Members are destroyed in reverse order of declaration, and the order matters: the warnings
// collector goes before the engine it watches, the engine with its window before the page, and the
// page before the app whose model it uses. A test's own locals, such as its drive, are gone before
// any of these.
class OffloadPageTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Stands in for the local disk: projects live here, and offloading removes them from here.
    QTemporaryDir computer;
    std::unique_ptr<AppModel> app;
    std::unique_ptr<OffloadPage> page;

    // With contents, the project holds brief.pdf and a 102,400 byte still, so by default 5 +
    // 102,400 = 102,405 bytes. With empty contents only the folder is made, which gives a project
    // that exists but has nothing to measure.
    Project project(const QString& name, const QByteArray& contents = "brief")
    {
        const QString root = computer.path() + "/" + name;
        QDir().mkpath(root);
        if (!contents.isEmpty()) {
            writeFile(root + "/brief.pdf", contents);
            writeFile(root + "/Renders/still.png", QByteArray(100 * 1024, 'r'));
        }
        // The id is new on each call, and the tests look up rows, sizes and failures by it, not by
        // name.
        return {QUuid::createUuid(), name, root, 0, {}, true, std::nullopt, std::nullopt};
    }

    // A project on a drive that isn't plugged in.
    Project away(const QString& name)
    {
        // project() still makes the folder on this computer, but the record returned points at the
        // absent drive, so nothing is found at its root path.
        Project result = project(name);
        result.rootPath = "/media/alice/Elsewhere/" + name;
        result.drive = ProjectDrive {"0000-AWAY", "Elsewhere", name};
        return result;
    }

    // Call it once per test, after the drives are mounted. The refresh comes before the page is
    // bound, so the page finds the drives already listed and can choose one at once.
    OffloadModel& start(const QList<Project>& projects)
    {
        AppState state;
        state.projects = projects;
        state.onboarded = true;
        // Passing the state in keeps the app from depending on a saved one; the free space test
        // passes nullopt to get the other path.
        app = std::make_unique<AppModel>(state);
        app->volumes().refresh();
        page = std::make_unique<OffloadPage>();
        page->setOffloadModel(&OffloadModel::of(*app));
        return OffloadModel::of(*app);
    }

    const CandidateRow& row(const Project& project) const
    {
        for (const CandidateRow& each : page->candidateRows()) {
            if (each.id == project.id)
                return each;
        }
        // Throwing makes a missing row fail the test by itself, with no empty row for the checks
        // to compare against.
        throw std::runtime_error("no such row");
    }

    // A timeout is recorded as a fatal failure but returns only from this helper; the calling test
    // carries on with its next line.
    void waitForSizes() const
    {
        ASSERT_TRUE(waitUntil([&] { return !page->isMeasuring(); }));
    }

    // The page alone, in the window it gets beside the sidebar at the smallest main window: shown,
    // active and settled. A QML warning while it lives fails the test.
    void showPage()
    {
        // The order counts: the collector is attached before loadData so that warnings from
        // loading are caught, and the context property is set first because the view's binding
        // reads it as it is created. The view gets the OffloadModel and not the C++ page, so what
        // a test does through the page reaches the screen by way of the model.
        pageEngine = std::make_unique<QQmlApplicationEngine>();
        pageEngine->addImportPath(QStringLiteral("qrc:/"));
        pageWarnings = std::make_unique<QmlWarnings>(*pageEngine);
        pageEngine->rootContext()->setContextProperty("offloadUnderTest", &OffloadModel::of(*app));
        pageEngine->loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Varnholt
            ApplicationWindow {
                width: 1000 - 240; height: 680; visible: true
                OffloadView { anchors.fill: parent; offloadModel: offloadUnderTest }
            }
        )");
        // loadData returns nothing; a QML error shows up as an empty list of root objects.
        ASSERT_EQ(pageEngine->rootObjects().size(), 1);
        pageWindow = qobject_cast<QQuickWindow*>(pageEngine->rootObjects().first());
        ASSERT_TRUE(pageWindow);
        // Being exposed isn't enough here: the tests send Tab and read the focused item, which
        // needs the active window. Callers wrap showPage() in ASSERT_NO_FATAL_FAILURE, since a
        // failed assertion in it doesn't end the test.
        pageWindow->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(pageWindow, waitBudget(eventWait)));
        ASSERT_TRUE(waitUntil([&] { return isSettled(pageWindow); }));
    }

    void TearDown() override
    {
        // Null when the test never called showPage(). This runs before the members are destroyed,
        // so warnings raised while the engine is torn down aren't counted.
        if (pageWarnings)
            EXPECT_TRUE(pageWarnings->messages().isEmpty())
                << pageWarnings->messages().join('\n').toStdString();
    }

    std::unique_ptr<QQmlApplicationEngine> pageEngine;
    std::unique_ptr<QmlWarnings> pageWarnings;
    // Not owned: the window belongs to pageEngine and lives as long as it does.
    QQuickWindow* pageWindow = nullptr;
};

// The name a screen reader hears for the control that has the keyboard.
QString focusedControl(QQuickWindow* window)
{
    QQuickItem* item = window->activeFocusItem();
    // No focused item, or one without an accessible interface, gives an empty name. That matches
    // none of the expected names, so loops that look for a control simply go on.
    QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The raw digest, for comparing a file before and after a move. It has to be taken before
// offloading, which removes the original.
QByteArray sha256(const QString& path)
{
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

} // namespace

TEST_F(OffloadPageTest, ChoosesTheFirstDriveAndHoldsOffloadUntilEverySizeIsKnown)
{
    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    // Three kinds of row: one with a size, one whose size is zero, and one whose size can't be
    // read.
    const Project acme = project("Acme");
    const Project empty = project("Empty", {});
    const Project gone = away("Gone");
    // The measuring waits behind a held job: however fast the machine, no size is known at first.
    SerialPool pool;
    // Has to come before start(), which sets the measuring going.
    pool.hold();
    OffloadModel& offload = start({acme, empty, gone});

    // Nothing was selected by the test: binding the page chose the drive and put the destination
    // in its Projects folder.
    EXPECT_EQ(offload.volumeID(), drive.id());
    EXPECT_EQ(offload.destination(), drive.path("Projects"));
    EXPECT_EQ(page->destinationText(), "Backup/Projects");
    ASSERT_EQ(page->driveRows().size(), 1);
    EXPECT_TRUE(page->driveRows().first().isSelected);

    // Nothing measured yet: an unknown size is not nothing.
    page->toggleSelection(stored::uuidText(acme.id));
    // An unknown size blocks Offload without being reported as a shortage, so the user isn't told
    // of a lack of space that hasn't been established.
    EXPECT_EQ(row(acme).sizeText, "\u2026");
    EXPECT_TRUE(row(acme).isSelected);
    EXPECT_FALSE(page->canOffload());
    EXPECT_TRUE(page->shortageText().isEmpty());

    pool.release();
    waitForSizes();
    EXPECT_GT(offload.sizes().value(acme.id), 0);
    // Zero bytes reads "Empty", while a size that can't be known is a dash; the two must not be
    // confused.
    EXPECT_EQ(row(empty).sizeText, "Empty");
    EXPECT_EQ(row(gone).sizeText, "\u2013");
    EXPECT_EQ(row(gone).missingDrive, "Elsewhere");
    EXPECT_FALSE(offload.sizes().contains(gone.id)) << "never measured while its drive is away";
    EXPECT_TRUE(page->canOffload());
    EXPECT_TRUE(page->summaryText().startsWith("1 project · ")) << page->summaryText().toStdString();
    EXPECT_TRUE(page->summaryText().endsWith(" → Backup"));

    // An empty project adds no bytes but still counts in the summary.
    page->toggleSelection(stored::uuidText(empty.id));
    EXPECT_TRUE(page->summaryText().startsWith("2 projects · "));

    // Exactly the free space does not fit.
    const qint64 free = page->driveRows().first().volume.availableBytes;
    // Sizes are set by hand to hit the boundary. With F bytes free, F + 0 is refused and (F - 1) +
    // 0 is accepted, so the total has to be strictly less than the free space.
    offload.setSizes({{acme.id, free}, {empty.id, 0}});
    EXPECT_FALSE(page->canOffload());
    EXPECT_TRUE(page->shortageText().startsWith("Not enough space: ")) << page->shortageText().toStdString();
    offload.setSizes({{acme.id, free - 1}, {empty.id, 0}});
    EXPECT_TRUE(page->canOffload());
    EXPECT_TRUE(page->shortageText().isEmpty());

    // A project whose drive is away can be let go but not taken.
    offload.setSelected({gone.id});
    EXPECT_FALSE(page->canOffload()) << "its size can't be known";
    page->toggleSelection(stored::uuidText(gone.id));
    EXPECT_TRUE(offload.selected().isEmpty());
    page->toggleSelection(stored::uuidText(gone.id));
    EXPECT_TRUE(offload.selected().isEmpty());

    // The folder picker opens on the drive, beside the destination it may not have made yet.
    EXPECT_EQ(page->pickerFolder(), QUrl::fromLocalFile(drive.mountPoint()));
    QDir().mkpath(drive.path("Archive/2024"));
    page->chooseDestination(QUrl::fromLocalFile(drive.path("Archive/2024")));
    // Choosing through the page takes effect later and has to be awaited, whereas setDestination()
    // on the model is checked straight away below.
    ASSERT_TRUE(waitUntil([&] { return offload.destination() == drive.path("Archive/2024"); }));
    // The picker opens on the destination's parent, here Archive for Archive/2024. When the
    // destination is the mount point it stays there, since the parent would be off the drive.
    EXPECT_EQ(page->pickerFolder(), QUrl::fromLocalFile(drive.path("Archive")));
    offload.setDestination(drive.mountPoint());
    EXPECT_EQ(page->pickerFolder(), QUrl::fromLocalFile(drive.mountPoint()));
}

// A drive's free space changes without a mount event: the next start sweeps away the partial
// copies a killed run left on it, other programs write to it. It is read again after the sweep,
// whenever the page is shown, and when Offload is pressed, before the selection is compared with it.
TEST_F(OffloadPageTest, ADrivesFreeSpaceIsReadAgainWhereItMayHaveChanged)
{
    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    // Asks the file system directly, as an independent figure to hold the app's against. f_bavail
    // counts blocks open to unprivileged users in units of f_frsize: 1,000 blocks of 4,096 bytes
    // are 4,096,000 bytes. Both are widened before multiplying so that the product can't overflow
    // a narrower type.
    const auto freeNow = [&] {
        struct statvfs room
        {
        };
        ::statvfs(QFile::encodeName(drive.mountPoint()).constData(), &room);
        return qint64(room.f_bavail) * qint64(room.f_frsize);
    };
    // Gives -1 unless exactly one volume is listed. Free space is never negative, so a wait
    // comparing the two goes on until the drive is there.
    const auto monitored = [&] {
        const QList<Volume>& volumes = app->volumes().volumes();
        return volumes.size() == 1 ? volumes.first().availableBytes : -1;
    };

    // Left by a run that was killed while it copied.
    QDir().mkpath(drive.path("Projects"));
    // Only the path outlives the block, so the PartialCopy object is gone before the app starts,
    // as it would be after a killed run.
    QString partial;
    {
        const PartialCopy left(drive.path("Projects"));
        // 8 << 20 is 8,388,608 bytes, large enough for its removal to show clearly in the free
        // space.
        partial = writeFile(left.path(), QByteArray(8 << 20, 'p'));
    }
    const Project acme = project("Acme");
    AppState state;
    state.projects = {acme};
    state.onboarded = true;
    // Saved and then loaded by an AppModel given no state, unlike in start(), so that the app goes
    // through its ordinary launch, sweep included.
    state.save();
    app = std::make_unique<AppModel>(std::nullopt);
    // Both have to hold together: a file already gone with the old figure still listed would mean
    // the space was read before the sweep. Free space is asked for afresh at each try.
    EXPECT_TRUE(waitUntil([&] { return !itemExists(partial) && monitored() == freeNow(); }))
        << monitored() << " free as read, " << freeNow() << " free now";

    // Written by another program while the page was away.
    writeFile(drive.path("Other/video.mov"), QByteArray(4 << 20, 'v'));
    ::sync();
    page = std::make_unique<OffloadPage>();
    // Binding the model is all that happens here; the test calls no refresh, so a correct figure
    // shows that the page asked for one.
    page->setOffloadModel(&OffloadModel::of(*app));
    ASSERT_TRUE(waitUntil([&] {
        return !page->driveRows().isEmpty() && page->driveRows().first().volume.availableBytes == freeNow();
    }));

    // Filled while the page is shown: pressed, Offload finds no room and starts nothing.
    OffloadModel& offload = OffloadModel::of(*app);
    page->toggleSelection(stored::uuidText(acme.id));
    waitForSizes();
    ASSERT_TRUE(page->canOffload());
    const int filler
        = ::open(QFile::encodeName(drive.path("Other/filler")).constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(filler, 0);
    // Leaves about half of what Acme needs: with F free and a project of S bytes, F - S / 2 is
    // taken and S / 2 remains. posix_fallocate reserves real blocks, which a sparse file of the
    // same length wouldn't, and returns the error number itself, hence the comparison with 0.
    EXPECT_EQ(::posix_fallocate(filler, 0, freeNow() - offload.sizes().value(acme.id) / 2), 0);
    ::close(filler);
    page->startOffload();
    // Pressing Offload measures again first, so the outcome can be judged only once that has
    // ended.
    waitForSizes();
    EXPECT_FALSE(offload.isRunning());
    // Checked as well as isRunning(), which would also be false after a run that had already
    // finished.
    EXPECT_EQ(offload.completedRuns(), 0);
    EXPECT_TRUE(page->shortageText().startsWith("Not enough space: ")) << page->shortageText().toStdString();
}

TEST_F(OffloadPageTest, OffloadsAndRestoresAProjectThroughThePage)
{
    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    const Project acme = project("Acme");
    // Two things a plain copy of files can lose: a folder with nothing in it, and a second hard
    // link to the same file.
    QDir().mkpath(acme.rootPath + "/Empty folder");
    ASSERT_EQ(::link(QFile::encodeName(acme.rootPath + "/brief.pdf").constData(),
                  QFile::encodeName(acme.rootPath + "/brief link.pdf").constData()),
        0);
    const QByteArray stillHash = sha256(acme.rootPath + "/Renders/still.png");
    OffloadModel& offload = start({acme});
    waitForSizes();
    page->toggleSelection(stored::uuidText(acme.id));
    ASSERT_TRUE(page->canOffload());

    // Grown since it was measured: the run measures again before it starts.
    writeFile(acme.rootPath + "/late.txt", QByteArray(64 * 1024, 'l'));
    // The size from before late.txt was written, which the page still holds. The run's own
    // measurement has to come out larger.
    const qint64 before = offload.sizes().value(acme.id);
    page->startOffload();
    // Refused from the moment of the press, before the run shows as running, so a second press
    // can't start another.
    EXPECT_FALSE(page->canOffload());
    // Wait for the run to start before waiting for it to end; otherwise the second wait could
    // succeed at once, before anything had begun.
    ASSERT_TRUE(waitUntil([&] { return offload.isRunning(); }));
    EXPECT_GT(offload.sizes().value(acme.id, before), before);
    ASSERT_TRUE(waitUntil([&] { return !offload.isRunning(); }));

    const QString copy = drive.path("Projects/Acme");
    EXPECT_EQ(sha256(copy + "/Renders/still.png"), stillHash);
    EXPECT_EQ(readFile(copy + "/late.txt").size(), 64 * 1024);
    EXPECT_TRUE(QFileInfo(copy + "/Empty folder").isDir());
    // Compares contents only: both names must be readable on the drive, whether or not they still
    // share one file there.
    EXPECT_EQ(readFile(copy + "/brief link.pdf"), readFile(copy + "/brief.pdf"));
    EXPECT_FALSE(QFileInfo::exists(acme.rootPath));
    EXPECT_TRUE(page->candidateRows().isEmpty());
    EXPECT_TRUE(page->hasRestores());
    EXPECT_TRUE(page->freedText().startsWith("Freed ")) << page->freedText().toStdString();
    EXPECT_TRUE(page->freedText().endsWith(" on this computer"));
    // Any journal line may match, and only its beginning is compared, so whatever follows the name
    // is left open.
    bool logged = false;
    for (const MoveRecord& line : journalRecords())
        logged |= line.summary.startsWith("Offloaded Acme");
    EXPECT_TRUE(logged);

    page->undoOffload(stored::uuidText(acme.id));
    // Waits for both, since the end of the restore alone doesn't say that it succeeded: a failed
    // one stays in the list of restores.
    ASSERT_TRUE(waitUntil([&] { return !offload.restoring() && !page->hasRestores(); }));
    EXPECT_EQ(sha256(acme.rootPath + "/Renders/still.png"), stillHash);
    ASSERT_EQ(page->candidateRows().size(), 1);
}

TEST_F(OffloadPageTest, PageLoadsInEachStateWithoutWarnings)
{
    // Has its own engine instead of showPage(), because the window is loaded once with no drive
    // and kept through every later state, with warnings checked at each one.
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    QmlWarnings warnings(engine);
    QQuickWindow* window = nullptr;
    // Settles the window, saves a picture named after the state, such as offload-running.png, and
    // checks the warnings. Messages aren't cleared in between, so the first state to fail is the
    // one where a warning appeared.
    const auto show = [&](const char* state) {
        ASSERT_TRUE(waitUntil([&] { return !page->isMeasuring() && isSettled(window); })) << state;
        window->grabWindow().save(artefactFolder() + "/offload-" + state + ".png");
        EXPECT_TRUE(warnings.messages().isEmpty()) << state << ": " << warnings.messages().join('\n').toStdString();
    };
    const auto load = [&] {
        engine.rootContext()->setContextProperty("offloadUnderTest", &OffloadModel::of(*app));
        engine.loadData(R"(
            import QtQuick
            import QtQuick.Controls
            import Varnholt
            ApplicationWindow {
                width: 1000; height: 720; visible: true
                OffloadView { anchors.fill: parent; offloadModel: offloadUnderTest }
            }
        )");
        ASSERT_EQ(engine.rootObjects().size(), 1);
        window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, waitBudget(eventWait)));
    };

    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    // Unplugged before start(), so the page begins with no drive at all.
    drive.unplug();
    const Project acme = project("Acme");
    const Project beta = project("Beta");
    start({acme, beta, away("Gone")});
    load();
    ASSERT_TRUE(window);
    show("no-drive");

    ASSERT_TRUE(drive.plugIn());
    // Refreshed by hand so that the drive is listed on the next line without waiting for a mount
    // event.
    app->volumes().refresh();
    ASSERT_TRUE(page->hasDrives());
    page->toggleSelection(stored::uuidText(acme.id));
    show("drive");

    // What the keyboard reaches: the name of the control that has it after each Tab.
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, waitBudget(eventWait)));
    const auto focused = [&] {
        QQuickItem* item = window->activeFocusItem();
        QAccessibleInterface* accessible = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return accessible ? accessible->text(QAccessible::Name) : QString();
    };
    const auto tab = [&] {
        QTest::keyClick(window, Qt::Key_Tab);
        return focused();
    };
    const auto isDriveCard = [](const QString& name) { return name.startsWith("Backup, "); };
    // Tabs on to the drive card, the page's first stop; false when it never comes.
    const auto toDriveCard = [&] {
        // The limit of 20 makes a focus chain that never reaches the card fail the test instead of
        // hanging it.
        for (int i = 0; i < 20; ++i) {
            if (isDriveCard(tab()))
                return true;
        }
        return false;
    };
    // The names after it, once round, up to the drive card again.
    const auto onceRound = [&] {
        // Starts after whichever control has the keyboard and leaves it on the drive card, whose
        // name isn't in the list. A later Tab or Shift+Tab therefore counts from the card.
        QStringList names;
        for (QString name = tab(); !isDriveCard(name) && names.size() < 20; name = tab())
            names.append(name);
        return names;
    };

    // Held after copying, so the run is on screen.
    HookGate held;
    // Has to be set before the run starts. The run then stops in the hook until held.open(), which
    // gives time for the picture and the round of Tabs.
    setOffloadEngineHooks({.afterCopying = [pass = held.waiter()] { pass(); }});
    page->startOffload();
    ASSERT_TRUE(waitUntil([&] { return OffloadModel::of(*app).isRunning(); }));
    show("running");
    // While it runs, only the chosen drive, the rows and Stop take the keyboard.
    ASSERT_TRUE(toDriveCard());
    // The destination button, the options and the undo control are missing from this round; they
    // come back once the run is over.
    EXPECT_EQ(onceRound(), (QStringList {"Acme", "Beta", "Gone", "Stop"}));
    held.open();
    ASSERT_TRUE(waitUntil([&] { return !OffloadModel::of(*app).isRunning(); }));
    // The hooks are set through a free function, not on this app, so they are cleared before
    // anything else can run into the gate.
    setOffloadEngineHooks({});
    show("done");

    // Tab goes through the page in reading order and round again; Space on a row selects it.
    ASSERT_TRUE(toDriveCard());
    EXPECT_EQ(tab(), "Change destination folder");
    // Acme has been offloaded and is no longer a row, so Beta is the first one.
    EXPECT_EQ(tab(), "Beta");
    QTest::keyClick(window, Qt::Key_Space);
    EXPECT_TRUE(OffloadModel::of(*app).isSelected(stored::uuidText(beta.id)));
    // Offload appears in the round below, and a disabled control would be skipped by Tab, so it
    // has to be available first.
    ASSERT_TRUE(waitUntil([&] { return page->canOffload(); }));
    EXPECT_EQ(onceRound(),
        (QStringList {"Gone", "Back on this computer", "Keep empty project folders on this computer",
            "Originals: Remove after verifying", "Originals: Move to Trash", "Offload", "Undo Offload Acme"}));
    // onceRound() ended on the drive card, the first stop, so one step back wraps round to the
    // last control.
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "Undo Offload Acme");
    QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), "Offload");
    EXPECT_TRUE(waitUntil([&] { return isSettled(window); }));
    window->grabWindow().save(artefactFolder() + "/offload-focus.png");
}

// At the smallest and the default window the page scrolls to its very end: the run bar and the
// restore section with a failure under its project are reached, and a control that takes the
// keyboard is shown whole.
TEST_F(OffloadPageTest, ThePageScrollsToItsLastControlAtTheSmallestAndTheDefaultWindow)
{
    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    QList<Project> projects {project("Acme")};
    // Eight projects in all, to make the page taller than either window.
    for (const char* name : {"Birch", "Cedar", "Dune", "Elm", "Fjord", "Grove", "Heath"})
        projects.append(project(name));
    OffloadModel& offload = start(projects);
    waitForSizes();
    page->toggleSelection(stored::uuidText(projects[0].id));
    page->startOffload();
    ASSERT_TRUE(waitUntil([&] { return offload.isRunning(); }));
    ASSERT_TRUE(waitUntil([&] { return !offload.isRunning(); }));
    ASSERT_TRUE(page->hasRestores());
    // Something new where Acme's brief was: its undo fails and says so under its name.
    writeFile(projects[0].rootPath + "/brief.pdf", "new");
    page->undoOffload(stored::uuidText(projects[0].id));
    ASSERT_TRUE(waitUntil([&] { return !offload.restoring(); }));
    const QString failure = offload.failures().value(projects[0].id);
    ASSERT_FALSE(failure.isEmpty());
    ASSERT_FALSE(page->freedText().isEmpty());

    ASSERT_NO_FATAL_FAILURE(showPage());
    QQuickWindow* window = pageWindow;

    // Whole inside the window, and drawn.
    const auto shown = [&](QQuickItem* item) {
        const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        return item->isVisible() && place.top() >= 0 && place.bottom() <= window->height();
    };
    const auto focusedName = [&] { return focusedControl(window); };
    QList<QQuickItem*> texts; // the failure under Acme and the run bar's line
    QList<QQuickItem*> pending {window->contentItem()};
    // Walks the visual tree and picks visible text items by their exact text. The pointers are
    // kept and used again after each resize.
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        const QString text = item->property("text").toString();
        if (item->isVisible() && item->inherits("QQuickText")
            && (text == failure || text == page->freedText()))
            texts.append(item);
        pending.append(item->childItems());
    }
    ASSERT_EQ(texts.size(), 2);

    const QString last = "Undo Offload Acme";
    // At most 40 Tabs, so that a control that is never reached fails the assertion below.
    for (int i = 0; i < 40 && focusedName() != last; ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_EQ(focusedName(), last);
    // Then the default window, beside the sidebar.
    for (const QSize size : {QSize(1000 - 240, 680), QSize(1240 - 240, 840)}) {
        window->resize(size);
        ASSERT_TRUE(waitUntil([&] { return window->size() == size && isSettled(window); }));
        // The control already has the keyboard after the resize. Leaving it and coming back makes
        // it take focus again at the new size, which is what has to bring it into view.
        QTest::keyClick(window, Qt::Key_Tab, Qt::ShiftModifier);
        QTest::keyClick(window, Qt::Key_Tab);
        ASSERT_EQ(focusedName(), last);
        // Asserted without waiting: the page has to be still as soon as the key has been handled.
        ASSERT_TRUE(isSettled(window));
        window->grabWindow().save(artefactFolder() + QString("/offload-end-%1.png").arg(size.height()));
        EXPECT_TRUE(shown(window->activeFocusItem())) << size.height() << ": the last control is in sight";
        // Nothing is left below.
        for (QQuickItem* text : std::as_const(texts))
            EXPECT_TRUE(shown(text)) << size.height() << ": "
                                     << text->property("text").toString().toStdString();
    }
}

// More drives than the strip of cards holds: the card chosen, or taking the keyboard, is shown whole.
TEST_F(OffloadPageTest, AChosenOrFocusedDriveCardComesIntoView)
{
    LoopDrive drive("Backup");
    REQUIRE_LOOP_DRIVE(drive);
    // A list keeps each image at a fixed address while more are added. It is declared before the
    // unmount guard, so the guard runs first and the images outlive their mounts.
    std::list<DriveImage> images;
    QStringList mounted;
    // Runs however the test ends, a failed assertion included, and before the drive whose media
    // root holds the mount points is destroyed. The lazy unmount detaches a file system even if
    // something still has it open; only points that were really mounted are listed.
    const auto unmount = qScopeGuard([&] {
        for (const QString& point : std::as_const(mounted))
            LoopDrive::run("umount", {"-l", point});
    });
    for (const char* label : {"Cargo", "Dock", "Echo"}) {
        const DriveImage& image = images.emplace_back(label, 16);
        const QString point = drive.mediaRoot() + "/alice/" + label;
        QDir().mkpath(point);
        ASSERT_TRUE(
            image.failure().isEmpty() && LoopDrive::run("mount", {"-o", "loop", image.path(), point}));
        mounted.append(point);
    }
    // Started after the mounts, so its one refresh finds all four drives: Backup and the three
    // images.
    start({project("Acme")});
    ASSERT_EQ(page->driveRows().size(), 4);

    ASSERT_NO_FATAL_FAILURE(showPage());
    QQuickWindow* window = pageWindow;

    // Whole within the strip that scrolls the cards sideways (the row's flickable).
    const auto inStrip = [&](const QString& name) {
        QList<QQuickItem*> pending {window->contentItem()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeLast();
            if (item->inherits("QQuickRadioDelegate") && item->property("name").toString() == name) {
                // Three parents up from the card: the row, the flickable's content item and the
                // flickable. A change to that nesting in the QML has to be followed here.
                QQuickItem* strip = item->parentItem()->parentItem()->parentItem();
                const QRectF place = item->mapRectToItem(strip, QRectF(0, 0, item->width(), item->height()));
                return place.left() >= 0 && place.right() <= strip->width();
            }
            pending.append(item->childItems());
        }
        // Also the answer when no card has that name.
        return false;
    };
    EXPECT_TRUE(inStrip("Backup"));
    EXPECT_FALSE(inStrip("Echo")) << "the strip holds three cards at most";

    // selectDrive() takes the volume's id, which the test doesn't choose, so it is looked up by
    // the label.
    QString echo;
    for (const DriveCardRow& row : page->driveRows()) {
        if (row.volume.name == "Echo")
            echo = row.volume.id;
    }
    page->selectDrive(echo);
    ASSERT_TRUE(waitUntil([&] { return isSettled(window); }));
    window->grabWindow().save(artefactFolder() + "/offload-drive-chosen.png");
    EXPECT_TRUE(inStrip("Echo"));
    // With Echo at the far end shown whole, the first card no longer fits, which sets up the focus
    // check below.
    EXPECT_FALSE(inStrip("Backup"));

    const auto focusedName = [&] { return focusedControl(window); };
    // Round the page to it, whichever control has the keyboard now.
    QTest::keyClick(window, Qt::Key_Tab);
    for (int i = 0; i < 40 && !focusedName().startsWith("Backup, "); ++i)
        QTest::keyClick(window, Qt::Key_Tab);
    ASSERT_TRUE(focusedName().startsWith("Backup, "));
    ASSERT_TRUE(waitUntil([&] { return isSettled(window); }));
    EXPECT_TRUE(inStrip("Backup"));
}
