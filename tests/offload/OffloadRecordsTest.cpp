/*
 * Checks three things: that policy names and phase numbers convert by exact value, that a folder's
 * size is the disk space its contents take, and that a note of an offload survives being written
 * and read. The size test builds real files and links, then compares against what lstat reports
 * for each. The notes test goes through one note's life in order: written, read, dropped, then a
 * damaged one found and cleared.
 */
#include "offload/OffloadRecords.h"
#include "TestSupport.h"
#include "offload/PendingOffloads.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// st_blocks counts units of 512 bytes whatever the file system's own block size, so 400 blocks are
// 204800 bytes. lstat measures a link itself, not its target.
qint64 allocated(const QString& path)
{
    struct stat info
    {
    };
    ::lstat(nativePath(path).constData(), &info);
    return qint64(info.st_blocks) * 512;
}

} // namespace

TEST(OffloadRecords, NamesAndPhasesReadOnlyTheirExactValues)
{
    EXPECT_EQ(originalsPolicyFromName("remove"), OriginalsPolicy::remove);
    EXPECT_EQ(originalsPolicyFromName("trash"), OriginalsPolicy::trash);
    EXPECT_EQ(originalsPolicyFromName("Remove"), std::nullopt);
    EXPECT_EQ(originalsPolicyName(OriginalsPolicy::trash), "trash");
    EXPECT_EQ(OffloadProgress::phaseFromValue(3), OffloadProgress::Phase::done);
    EXPECT_EQ(OffloadProgress::phaseFromValue(4), std::nullopt);
    EXPECT_EQ(OffloadProgress::phaseFromValue(-1), std::nullopt);
}

// Everything below the folder counts once, hidden items too; links are not followed, and a second
// name of a file adds nothing.
TEST(OffloadRecords, FolderSizeCountsEachItemOnceWithoutFollowingLinks)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + "/Project";
    EXPECT_EQ(folderAllocatedSize(folder), 0) << "missing";
    QDir().mkpath(folder);
    EXPECT_EQ(folderAllocatedSize(folder), 0) << "empty";

    const QString big = writeFile(folder + "/Renders/.hidden.bin", QByteArray(200 * 1024, 'h'));
    ASSERT_EQ(::link(nativePath(big).constData(), nativePath(folder + "/again.bin").constData()), 0);
    const QString outside = writeFile(dir.path() + "/outside.bin", QByteArray(400 * 1024, 'o'));
    makeLink(folder + "/outside", nativePath(outside));
    // The sum leaves out again.bin, which shares big's blocks, and the folder's own blocks, as the
    // 0 for an empty folder requires.
    EXPECT_EQ(folderAllocatedSize(folder),
        allocated(folder + "/Renders") + allocated(big) + allocated(folder + "/outside"));
}

// A note of an offload reads back as it was written, names that are not UTF-8 included; one cut
// short by a run killed while writing it was never acted on, and goes.
TEST(OffloadRecords, NotesOfOffloadsReadBackAsWritten)
{
    TestEnvironment environment;
    // A lone \xe9 is not valid UTF-8, while \xc3\xa9 below is é in UTF-8.
    const QString original = pathFromNative("/work/Caf\xe9/a.txt");
    // The shifted value, 1099511627776, needs more than 32 bits.
    const PendingOffload pending {QUuid::createUuid(), "Offloaded Café to /media/Drive/Projects/Café",
        QUuid::createUuid(),
        {"Drive", "DRIVE-UUID", "/media/Drive/Projects/Caf\xc3\xa9",
            QDateTime::fromMSecsSinceEpoch(1765880275123, Qt::UTC)},
        4096,
        {"/media/Drive/Projects/Caf\xc3\xa9", OriginalsPolicy::trash,
            {{MoveStep::offloaded(original, "/media/Drive/Projects/x",
                  CopyCheck {CopyCheck::Type::file, 1, QByteArray(32, 'x'), {}}),
                 quint64(1) << 40, 12345},
                {MoveStep::removedDirectory("/work/Caf\xc3\xa9"), 0, 0}}}};
    notePendingOffload(pending);
    EXPECT_EQ(pendingOffloads(), QList {pending});

    dropPendingOffload(pending.id);
    EXPECT_TRUE(pendingOffloads().isEmpty());

    writeFile(pendingOffloadsFolder() + "/cut.jsonl", "{\"id\":");
    EXPECT_TRUE(pendingOffloads().isEmpty());
    // The reading above removes the file.
    EXPECT_FALSE(QFileInfo::exists(pendingOffloadsFolder() + "/cut.jsonl"));
}
