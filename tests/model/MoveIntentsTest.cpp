/*
 * Rebuilds on disk what a killed run leaves behind and checks how completeInterruptedSteps settles
 * it. Each test creates files, announces steps under a foreign run id, then arranges the files as
 * if the run had stopped at some point. The recovery then either logs a step as done, finishing it
 * where needed, or logs it as not done. Announcing comes before the rearranging, because an
 * announcement holds the identity of the item as it lay before the move.
 */
#include "model/MoveIntents.h"
#include "MovesLog.h"
#include "TestSupport.h"
#include "model/FileOperations.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

// What the next start makes of steps that a run killed part-way announced and left without a line,
// on real files: the source folder and the Trash on the test folder's disk, a second volume in
// /dev/shm.
class MoveIntents : public ::testing::Test
{
protected:
    QString disk(const QString& relative) const { return environment.root() + "/disk/" + relative; }
    QString memory(const QString& relative) const { return m_memory.path() + '/' + relative; }

    bool hasSecondVolume() const
    {
        // The folder has to exist before its attributes can be read, as nothing else may have been
        // written there yet.
        QDir().mkpath(disk(""));
        const auto shm = itemAttributes(m_memory.path());
        const auto home = itemAttributes(disk(""));
        // Differing device numbers mean that a rename between the two folders can't work and a
        // move has to copy.
        return m_memory.isValid() && shm && home && shm->st_dev != home->st_dev;
    }

    // The step as it was announced, with the item now at `itemPath` as the one that moves.
    static IntendedStep intended(const MoveStep& step, const QString& itemPath, bool undo = false)
    {
        // Reads the identity from the disk at the time of the call, so the item must be at
        // itemPath now. For a step that is being undone that is the step's target, not its source.
        const std::optional<ItemIdentity> identity = itemIdentity(itemPath);
        EXPECT_TRUE(identity) << itemPath.toStdString();
        return {step, undo, identity};
    }

    // An announcement of a run that is gone.
    static void announceAsEarlierRun(const QList<IntendedStep>& steps)
    {
        // The list of finished steps is left empty: the record only says what was about to happen.
        MoveRecord record {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "earlier", {}};
        record.intended = steps;
        // A fresh random id matches no running program, which makes the announcement look
        // abandoned.
        record.run = QUuid::createUuid();
        appendToJournal(record);
    }

    TestEnvironment environment;
    QTemporaryDir m_memory {"/dev/shm/varnholt-test-XXXXXX"};
};

TEST_F(MoveIntents, AMoveWithinAVolumeIsToldByTheItemThatLiesAtItsTarget)
{
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        writeFile(disk(QStringLiteral("Downloads/%1").arg(name)), name);
    QDir().mkpath(disk("Acme"));
    const auto step = [&](const char* name) {
        return MoveStep::moved(disk(QStringLiteral("Downloads/%1").arg(name)), disk(QStringLiteral("Acme/%1").arg(name)));
    };
    QList<IntendedStep> steps;
    // The identities are taken while the four files still lie at their sources.
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf"})
        steps.append(intended(step(name), step(name).first));
    announceAsEarlierRun(steps);

    // A rename keeps the file's identity, so the file at the target can be recognised as the
    // announced one.
    ASSERT_EQ(::rename(QFile::encodeName(step("a.pdf").first), QFile::encodeName(step("a.pdf").second)), 0);
    // c: gone from its place, and another file took its name at the target.
    QFile::remove(step("c.pdf").first);
    writeFile(step("c.pdf").second, "someone else's");
    // d: renamed by a link and an unlink that was cut short.
    ASSERT_EQ(::link(QFile::encodeName(step("d.pdf").first), QFile::encodeName(step("d.pdf").second)), 0);

    // Files a and d are found at their targets by identity and count as done, though d still has
    // its old name to lose. File b never left, and the file at c's target is a different one, so
    // both are answered as not done and left as they are.
    completeInterruptedSteps();
    EXPECT_EQ(recordedSteps(), (QList {step("a.pdf"), step("d.pdf")}));
    EXPECT_EQ(notDoneSteps(), (QList {step("b.pdf"), step("c.pdf")}));
    EXPECT_EQ(recordedLines().first().summary, "earlier");
    EXPECT_EQ(readFile(step("a.pdf").second), "a.pdf");
    EXPECT_EQ(readFile(step("b.pdf").first), "b.pdf");
    EXPECT_EQ(readFile(step("c.pdf").second), "someone else's");
    EXPECT_FALSE(itemExists(step("d.pdf").first)) << "the old name goes";
    EXPECT_EQ(readFile(step("d.pdf").second), "d.pdf");
}

TEST_F(MoveIntents, AMoveAcrossVolumesKilledOnceItsCopyWasInPlaceIsFinished)
{
    if (!hasSecondVolume())
        GTEST_SKIP() << "needs /dev/shm on another volume than the test folder";
    const auto step = [&](const QString& name) { return MoveStep::moved(disk("Downloads/" + name), memory("Beta/" + name)); };
    writeFile(disk("Downloads/photo.jpg"), "pixels");
    writeFile(disk("Downloads/changed.txt"), "edited since");
    writeFile(disk("Downloads/Album/b.jpg"), "b");
    writeFile(disk("Downloads/gone.txt"), "gone");
    writeFile(disk("Downloads/notyet.txt"), "not yet");
    QList<IntendedStep> steps;
    for (const char* name : {"photo.jpg", "changed.txt", "Album", "gone.txt", "notyet.txt"})
        steps.append(intended(step(name), step(name).first));
    // Has to come before gone.txt is removed below, since its identity can only be read while it
    // exists.
    announceAsEarlierRun(steps);

    // The verified copies had their names; the album's removal had begun; something arrived in it.
    writeFile(memory("Beta/photo.jpg"), "pixels");
    writeFile(memory("Beta/changed.txt"), "as copied");
    writeFile(memory("Beta/Album/a.jpg"), "a");
    writeFile(memory("Beta/Album/b.jpg"), "b");
    writeFile(disk("Downloads/Album/late.jpg"), "late");
    writeFile(memory("Beta/gone.txt"), "gone");
    QFile::remove(disk("Downloads/gone.txt"));

    // Copies on another volume have identities of their own, so contents decide. The photo equals
    // its copy and its original goes; changed.txt differs and both stay. In the album, b.jpg has a
    // matching copy and goes, while late.jpg has none and stays, yet the step counts as done. For
    // gone.txt only the copy is left, which is done too; notyet.txt has no copy.
    completeInterruptedSteps();
    EXPECT_EQ(recordedSteps(), (QList {step("photo.jpg"), step("Album"), step("gone.txt")}));
    EXPECT_EQ(notDoneSteps(), (QList {step("changed.txt"), step("notyet.txt")}));
    EXPECT_FALSE(itemExists(disk("Downloads/photo.jpg")));
    EXPECT_EQ(readFile(memory("Beta/photo.jpg")), "pixels");
    EXPECT_EQ(readFile(disk("Downloads/changed.txt")), "edited since") << "a changed original stays";
    EXPECT_EQ(readFile(memory("Beta/changed.txt")), "as copied");
    EXPECT_FALSE(itemExists(disk("Downloads/Album/b.jpg")));
    EXPECT_EQ(readFile(disk("Downloads/Album/late.jpg")), "late");
    EXPECT_EQ(readFile(disk("Downloads/notyet.txt")), "not yet");
}

TEST_F(MoveIntents, ATrashIsFoundInItsTrashAndAnUnusedClaimIsDropped)
{
    const QString into = writeFile(disk("Downloads/into.txt"), "into");
    const QString elsewhere = writeFile(disk("Downloads/elsewhere.txt"), "elsewhere");
    const QString claimed = writeFile(disk("Downloads/claimed.txt"), "claimed");
    const QString back = writeFile(disk("Downloads/back.txt"), "back");
    // Really trashed before anything is announced, because the fourth step is an undo and the item
    // it moves starts out in the Trash.
    const QString backPlace = moveItemToTrash(back);
    const QList<MoveStep> trashes {MoveStep::trashed(into, trashPlace(into)),
        MoveStep::trashed(elsewhere, trashPlace(elsewhere)), MoveStep::trashed(claimed, trashPlace(claimed)),
        MoveStep::trashed(back, backPlace)};
    // The first three identities are read at the original places, the undo's at its place in the
    // Trash.
    announceAsEarlierRun({intended(trashes[0], into), intended(trashes[1], elsewhere), intended(trashes[2], claimed),
        intended(trashes[3], backPlace, true)});

    EXPECT_EQ(moveItemToTrash(into, trashes[0].second), trashes[0].second);
    // Another program took the name meanwhile, so the item went to the next one.
    writeFile(trashes[1].second, "someone else's");
    writeFile(trashInfoPath(trashes[1].second), "[Trash Info]\n");
    // The announced place is taken by now, so the returned place differs from the one in the
    // announcement. Recovery has to find the item by its identity.
    const QString second = moveItemToTrash(elsewhere, trashes[1].second);
    ASSERT_NE(second, trashes[1].second);
    // Killed between claiming the name and the rename.
    writeFile(trashInfoPath(trashes[2].second), "[Trash Info]\n");
    // Put back, and killed before its Trash entry was dropped.
    ASSERT_EQ(::rename(QFile::encodeName(backPlace), QFile::encodeName(back)), 0);

    completeInterruptedSteps();
    // The second step is logged with the place where the item really lies, not the announced one;
    // otherwise a later undo would fetch the other program's file.
    EXPECT_EQ(recordedSteps(), (QList {trashes[0], MoveStep::trashed(elsewhere, second), trashes[3]}));
    EXPECT_EQ(notDoneSteps(), QList {trashes[2]});
    EXPECT_EQ(readFile(claimed), "claimed");
    // The entry was claimed but no item followed, so it is removed and the file stays in
    // Downloads.
    EXPECT_FALSE(itemExists(trashInfoPath(trashes[2].second)));
    EXPECT_EQ(readFile(back), "back");
    EXPECT_FALSE(itemExists(trashInfoPath(backPlace))) << "the Trash no longer lists what came back";
    EXPECT_TRUE(itemExists(trashInfoPath(trashes[1].second))) << "another program's entry stays";
}

TEST_F(MoveIntents, AnsweredAnnouncementsAndThoseOfThisRunAreLeftAlone)
{
    const MoveStep answered = MoveStep::moved(disk("Downloads/a"), disk("Acme/a"));
    const MoveStep declined = MoveStep::moved(disk("Downloads/b"), disk("Acme/b"));
    const MoveStep ours = MoveStep::moved(disk("Downloads/c"), disk("Acme/c"));
    writeFile(disk("Downloads/b"));
    writeFile(disk("Acme/a"));
    writeFile(disk("Downloads/c"));
    // The first item already lies at its target, so its identity is read there. Both announcements
    // get their answer in the next records, one as done and one as not done.
    announceAsEarlierRun({intended(answered, disk("Acme/a")), intended(declined, disk("Downloads/b"))});
    appendToJournal({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "a", {answered}});
    MoveRecord no {QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "b", {}};
    no.notDone = {intended(declined, disk("Downloads/b"))};
    appendToJournal(no);
    // Announced through AnnouncedSteps and not by announceAsEarlierRun, which would stamp it with
    // a foreign run id and make it look abandoned.
    const AnnouncedSteps inProgress(QUuid::createUuid(), "c", {intended(ours, disk("Downloads/c"))});
    // Not lines of ours, and one being written as the log is read.
    QFile log(journalPath());
    ASSERT_TRUE(log.open(QIODevice::Append));
    // The second fragment has no newline at its end, like a record whose writing is still under
    // way.
    log.write("not a record\n{\"id\":");
    log.close();
    // Taken after the last write of the test, so the byte comparison below catches an added answer
    // as well as a rewritten or trimmed line.
    const QByteArray before = readFile(journalPath());

    completeInterruptedSteps();
    EXPECT_EQ(readFile(journalPath()), before);
}

TEST_F(MoveIntents, EachAnnouncementIsAnsweredOnceHoweverOftenTheProgramStarts)
{
    const MoveStep first = MoveStep::moved(writeFile(disk("Downloads/first")), disk("Acme/first"));
    const MoveStep second = MoveStep::moved(writeFile(disk("Downloads/second")), disk("Acme/second"));
    announceAsEarlierRun({intended(first, first.first)});
    completeInterruptedSteps();
    EXPECT_EQ(notDoneSteps(), QList {first});

    // Announced after a pass has already gone through the log, so the next pass must notice the
    // new line without answering the first one again.
    announceAsEarlierRun({intended(second, second.first)});
    completeInterruptedSteps();
    // Nothing is open any more at this second call, so it must add no further answer.
    completeInterruptedSteps();
    EXPECT_EQ(notDoneSteps(), (QList {first, second}));

    // A note of how far the log was read that no longer fits it means reading it all.
    for (const QByteArray& stale : {QByteArray("1 5\n"), QByteArray("garbage")}) {
        // Replaces the note before each pass. Reading the whole log again meets both old
        // announcements, and the answers further down must keep them from being settled twice.
        writeFile(checkedJournalPath(), stale);
        completeInterruptedSteps();
        EXPECT_EQ(notDoneSteps(), (QList {first, second}));
    }
}
