/*
 * Runs filing, replacing, trashing and undoing on real files, within one volume and, where
 * /dev/shm is another, across two. Each operation returns the list of steps it took, and undoSteps
 * takes such a list back from its last step to its first; a stop on the way gives an error that
 * carries the steps still to undo. Hooks shared by the whole process let a test act at a chosen
 * moment: before a copy is verified, before a rename, before the original is removed. The fixture
 * therefore clears them after each test, and it points the data home at its own folder so that the
 * Trash lies there. Checks look both at the outcome and at what must not be left behind, such as
 * partial copies.
 */
#include "model/FileOperations.h"
#include "MountFixture.h"
#include "TestSupport.h"
#include "WritingProcess.h"
#include "model/FileItem.h"
#include "model/FileOpsError.h"
#include "model/ItemComparison.h"
#include "model/PartialCopies.h"
#include "model/ProjectLocation.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"
#include "platform/Trash.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// The variable names the folder when it is set, otherwise the current folder serves.
QString buildFolder()
{
    return qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath());
}

// Looks at a link itself, not at its target. The struct starts out zeroed and the result of lstat
// is not checked, so a path that isn't there gives mode 0, for which S_ISLNK, S_ISREG and S_ISFIFO
// are all false.
struct stat linkStatus(const QString& path)
{
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Every ".varnholt-partial" item below the folder.
QStringList partialsBelow(const QString& folder)
{
    QStringList found;
    // Partial copies have names starting with a dot, so Hidden is needed to see them. Links to
    // folders are listed but not entered.
    QDirIterator items(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (items.hasNext()) {
        const QString path = items.next();
        if (path.endsWith(".varnholt-partial"))
            found.append(path);
    }
    return found;
}

// readlink writes no terminating zero, so the length it returns sets the end of the text. On
// failure, for example when the path is no link, it returns -1, which is raised to 0 and gives an
// empty text.
QByteArray linkText(const QString& path)
{
    char text[4096];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return QByteArray(text, int(qMax<ssize_t>(length, 0)));
}

// Lists only the folder's direct entries, with hidden ones, dangling links and pipes. A folder
// that doesn't exist also gives an empty list, so comparing with an empty list passes in that case
// too.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// The error the task ends with, or none when it ends without one.
template<typename Error, typename T> std::optional<Error> thrownBy(QCoro::Task<T>&& task)
{
    // Only the named type is caught: any other exception goes on to the caller and fails the test
    // there.
    try {
        awaitTask(std::move(task));
    } catch (const Error& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

// Files live in a folder of the build folder's disk, which also holds the test's Trash; a second
// volume, when there is one, is a folder in /dev/shm.
class FileOperations : public ::testing::Test
{
protected:
    // Sends the Trash to data/Trash in the test's own folder by changing XDG_DATA_HOME, which is
    // why tests look for trashed files there. The old value is kept for TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(m_disk.isValid());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(disk("data")));
    }

    void TearDown() override
    {
        // The hooks outlive the test body but hold references to its local variables, so they have
        // to go before the next test runs an operation.
        setFileOperationHooks({});
        qputenv("XDG_DATA_HOME", m_savedDataHome);
        // QTemporaryDir can't remove names that are not UTF-8.
        for (const QTemporaryDir* folder : {&m_disk, &m_memory}) {
            // The second folder is missing when /dev/shm can't be used; then there is nothing to
            // remove.
            if (folder->isValid())
                removeItem(folder->path(), true);
        }
    }

    // Only builds the path; nothing is created.
    QString disk(const QString& relative) const { return m_disk.path() + '/' + relative; }
    QString memory(const QString& relative) const { return m_memory.path() + '/' + relative; }

    // A folder in /dev/shm is not enough: if the build folder lies on the same device, a move
    // between the two would be a plain rename, so the device numbers have to differ.
    bool hasSecondVolume() const
    {
        return m_memory.isValid() && linkStatus(m_memory.path()).st_dev != linkStatus(m_disk.path()).st_dev;
    }

    QTemporaryDir m_disk {buildFolder() + "/fileops-test-XXXXXX"};
    QTemporaryDir m_memory {"/dev/shm/varnholt-test-XXXXXX"};
    QByteArray m_savedDataHome;
};

// GTEST_SKIP returns from the function it stands in, so this belongs directly in a test body.
// Several tests use it half-way: what ran before it still counts, and only the rest is left out.
#define REQUIRE_SECOND_VOLUME()                                                                              \
    if (!hasSecondVolume())                                                                                  \
    GTEST_SKIP() << "needs /dev/shm on another volume than the build folder"

TEST_F(FileOperations, FilesIntoAFolderThatDoesNotExistYet)
{
    const QString item = writeFile(disk("Downloads/report.pdf"), "pdf");
    // None of Work, Acme and Docs exists yet; the filing makes them all. The last argument says
    // that the project has no drive record.
    const auto steps = awaitTask(fileIntoFolder(item, disk("Work/Acme/Docs"), std::nullopt));
    EXPECT_EQ(steps, QList {MoveStep::moved(item, disk("Work/Acme/Docs/report.pdf"))});
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readFile(disk("Work/Acme/Docs/report.pdf")), "pdf");
}

TEST_F(FileOperations, AClashIsAConflictWhetherOrNotTheFilesAreIdentical)
{
    // Equal content gets no special treatment: both rounds have to end in the same conflict with
    // both files as they were.
    for (const QByteArray& existing : {QByteArray("same"), QByteArray("other")}) {
        const QString item = writeFile(disk("Downloads/logo.png"), "same");
        writeFile(disk("Links/logo.png"), existing);
        const auto error = thrownBy<FileOpsError>(fileIntoFolder(item, disk("Links"), std::nullopt));
        ASSERT_TRUE(error) << existing.constData();
        EXPECT_EQ(*error, FileOpsError::conflict(disk("Links/logo.png")));
        EXPECT_EQ(error->message(), "logo.png already exists there.");
        EXPECT_EQ(readFile(item), "same");
        EXPECT_EQ(readFile(disk("Links/logo.png")), existing);
    }
}

TEST_F(FileOperations, AnItemThatWentAwayIsMissing)
{
    const auto error = thrownBy<FileOpsError>(fileIntoFolder(disk("Downloads/report.pdf"), disk("Work"), {}));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "report.pdf is no longer where it was.");
    // The item is looked for before the destination is made, so a failed filing leaves no empty
    // folder.
    EXPECT_FALSE(QFileInfo::exists(disk("Work")));
    EXPECT_EQ(
        thrownBy<FileOpsError>(replaceExisting(writeFile(disk("Work/a.txt")), disk("Downloads/a.txt"), {})),
        FileOpsError::missing(disk("Downloads/a.txt")));
    // The incoming file is missing, so the existing one must not have gone to the Trash.
    EXPECT_TRUE(QFileInfo::exists(disk("Work/a.txt")));
}

TEST_F(FileOperations, AnUnpluggedDriveStopsTheOperationBeforeAnythingChanges)
{
    QStringList checked;
    // The hook notes every target it is asked about and refuses whenever a drive record is given,
    // so the outcome doesn't depend on the drives of the machine.
    setFileOperationHooks(
        {.checkDrive = [&](const QString& target, const std::optional<ProjectDrive>& drive) {
            checked.append(target);
            if (drive)
                throw FileOpsError::driveDisconnected(drive->name);
        }});
    const ProjectDrive drive {"0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9", "Archive", "Clients"};
    const QString item = writeFile(disk("Downloads/report.pdf"), "pdf");
    const QString existing = writeFile(disk("Work/report.pdf"), "old");

    const auto filing = thrownBy<FileOpsError>(fileIntoFolder(item, disk("Archive/Acme/Docs"), drive));
    ASSERT_TRUE(filing);
    EXPECT_EQ(filing->message(), "Archive isn't connected. Plug it in to file into this project.");
    // The drive check comes before any folder is made; otherwise an Archive folder would appear on
    // the system disk.
    EXPECT_FALSE(QFileInfo::exists(disk("Archive")));

    EXPECT_EQ(thrownBy<FileOpsError>(replaceExisting(existing, item, drive)),
        FileOpsError::driveDisconnected("Archive"));
    EXPECT_EQ(readFile(existing), "old");
    EXPECT_EQ(readFile(item), "pdf");
    // One check for each operation: filing asks about the destination folder, replacing about the
    // file to be replaced.
    EXPECT_EQ(checked, (QStringList {disk("Archive/Acme/Docs"), existing}));

    awaitTask(fileIntoFolder(item, disk("Work/Docs"), std::nullopt)); // no drive record: always passes
    EXPECT_TRUE(QFileInfo::exists(disk("Work/Docs/report.pdf")));
}

TEST_F(FileOperations, ADriveRecordThatNoMountedVolumeHasIsDisconnected)
{
    // A UUID no volume carries: the real drive check must refuse it.
    const ProjectDrive drive {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), "Archive", ""};
    const QString item = writeFile(disk("Downloads/report.pdf"), "pdf");
    EXPECT_EQ(thrownBy<FileOpsError>(fileIntoFolder(item, disk("Work/Acme"), drive)),
        FileOpsError::driveDisconnected("Archive"));
    // Not even the first folder of the destination was made.
    EXPECT_FALSE(QFileInfo::exists(disk("Work")));
    EXPECT_TRUE(QFileInfo::exists(item));
}

TEST_F(FileOperations, RefusesToPutAnItemOntoItselfOrAFolderInsideItself)
{
    const QString folder = disk("Shoot");
    writeFile(folder + "/raw/a.cr2", "raw");
    const QString file = writeFile(disk("Downloads/report.pdf"), "pdf");
    // A hard link is a second path to the very same file, so comparing paths alone would take the
    // two for different files.
    ASSERT_EQ(::link(QFile::encodeName(file).constData(),
                  QFile::encodeName(disk("Downloads/hard.pdf")).constData()),
        0);
    // Links to the folders give further paths to the same items, which only show as the same once
    // the links are followed.
    makeLink(disk("ShootLink"), "Shoot");
    makeLink(disk("DownloadsLink"), "Downloads");

    // Each case holds a function rather than a task, so its operation is started only in the loop,
    // when its turn comes. The last two cases matter because replacing first moves the existing
    // item to the Trash: replacing Shoot would take the incoming a.cr2 along with it, and
    // replacing Shoot/raw with Shoot would put a folder inside itself.
    const struct
    {
        const char* name;
        std::function<QCoro::Task<QList<MoveStep>>()> run;
    } cases[] = {
        {"folder into itself", [&] { return fileIntoFolder(folder, folder, {}); }},
        {"folder below itself", [&] { return fileIntoFolder(folder, folder + "/Sub/Deeper", {}); }},
        {"folder below itself through a link",
            [&] { return fileIntoFolder(folder, disk("ShootLink/Sub"), {}); }},
        {"replace with itself", [&] { return replaceExisting(file, disk("Downloads//report.pdf"), {}); }},
        {"replace a hard link of itself",
            [&] { return replaceExisting(disk("Downloads/hard.pdf"), file, {}); }},
        {"replace itself by another path",
            [&] { return replaceExisting(disk("DownloadsLink/report.pdf"), file, {}); }},
        {"replace a folder holding the item",
            [&] { return replaceExisting(folder, folder + "/raw/a.cr2", {}); }},
        {"replace an item inside the folder", [&] { return replaceExisting(folder + "/raw", folder, {}); }},
    };
    for (const auto& c : cases) {
        const auto error = thrownBy<FileOpsError>(c.run());
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), FileOpsError::Kind::invalidDestination) << c.name;
        EXPECT_EQ(error->message(), "Choose a destination outside the source project.");
    }
    // Filing makes missing destination folders, so Sub or Deeper would show up here if the refusal
    // came after that.
    EXPECT_EQ(entriesOf(folder), QStringList {"raw"}) << "no folder was made inside the folder";
    EXPECT_EQ(readFile(folder + "/raw/a.cr2"), "raw");
    EXPECT_EQ(readFile(file), "pdf");
    EXPECT_EQ(readFile(disk("Downloads/hard.pdf")), "pdf");
    EXPECT_FALSE(QFileInfo::exists(disk("data/Trash/files"))) << "nothing was trashed";

    // The building blocks refuse too: a copy onto itself followed by removal would lose the file.
    EXPECT_THROW(moveOrCopy(file, disk("Downloads/hard.pdf")), FileOpsError);
    // The same file reached through a linked folder has to be recognised here as well.
    EXPECT_THROW(copyAndVerify(file, disk("DownloadsLink/report.pdf")), FileOpsError);
    EXPECT_EQ(readFile(file), "pdf");
}

TEST_F(FileOperations, ATargetThatAppearsJustBeforeTheRenameIsNeverReplaced)
{
    // The second round needs another volume and is left out without one; the first runs in any
    // case.
    for (const bool acrossVolumes : {false, true}) {
        if (acrossVolumes && !hasSecondVolume())
            continue;
        const QString item
            = writeFile((acrossVolumes ? memory("Downloads") : disk("Downloads")) + "/clip.mov", "ours");
        const QString folder = disk(acrossVolumes ? "Across" : "Within");
        QDir().mkpath(folder);
        // The hook writes the other file when any earlier look at the target has already found it
        // free. So the rename itself must refuse an existing target, since a plain rename would
        // silently replace it.
        setFileOperationHooks({.beforeRenaming = [](const QString& target) { writeFile(target, "theirs"); }});
        EXPECT_EQ(thrownBy<FileOpsError>(fileIntoFolder(item, folder, std::nullopt)),
            FileOpsError::conflict(folder + "/clip.mov"));
        EXPECT_EQ(readFile(folder + "/clip.mov"), "theirs");
        EXPECT_EQ(readFile(item), "ours");
        // Across volumes the finished copy has no place to go now and must be deleted, while the
        // item stays in its old folder.
        EXPECT_EQ(entriesOf(folder), QStringList {"clip.mov"}) << "no partial copy is left";
    }
}

TEST_F(FileOperations, MovesAFileAcrossVolumesThroughAVerifiedPartialCopy)
{
    REQUIRE_SECOND_VOLUME();
    // The odd 17 bytes after 5 MiB keep the size from being a multiple of a round buffer size, so
    // the copy has to get a short last piece right too.
    const QString item = writeFile(memory("Downloads/photo.jpg"), QByteArray(5 * 1024 * 1024 + 17, 'p'));
    const QByteArray origin = "https://example.com/gallery";
    // Not every file system takes user attributes, tmpfs on older kernels for one. The attribute
    // is checked on the copy only if it could be set here.
    const bool keepsAttributes = ::setxattr(QFile::encodeName(item).constData(), "user.xdg.referrer.url",
                                     origin.constData(), size_t(origin.size()), 0)
        == 0;
    ::chmod(QFile::encodeName(item).constData(), 0640);
    // The first entry is the time of access, the second that of modification. The nanoseconds show
    // that the copy's time isn't cut to whole seconds.
    const timespec times[2] = {{1600000000, 5}, {1500000000, 123456789}};
    ::utimensat(AT_FDCWD, QFile::encodeName(item).constData(), times, 0);

    QStringList seen;
    // Lists the destination while the copy is written but not yet verified: only the partial may
    // be there, so no one sees an unverified file under the final name.
    setFileOperationHooks({.beforeVerifying = [&](const QString&) { seen = entriesOf(disk("Photos")); }});
    const auto steps = awaitTask(fileIntoFolder(item, disk("Photos"), std::nullopt));

    ASSERT_EQ(seen.size(), 1);
    // A leading dot, then an upper-case UUID in groups of 8, 4, 4, 4 and 12 digits, then the
    // suffix that partialsBelow() looks for.
    EXPECT_TRUE(QRegularExpression("^\\.[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.varnholt-partial$")
                    .match(seen.first())
                    .hasMatch())
        << seen.first().toStdString();
    const QString target = disk("Photos/photo.jpg");
    EXPECT_EQ(steps, QList {MoveStep::moved(item, target)});
    EXPECT_EQ(entriesOf(disk("Photos")), QStringList {"photo.jpg"});
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readFile(target), QByteArray(5 * 1024 * 1024 + 17, 'p'));
    const struct stat copied = linkStatus(target);
    // The permissions are those of the source, not the ones a newly created file would get.
    EXPECT_EQ(copied.st_mode & 07777, 0640u);
    EXPECT_EQ(copied.st_mtim.tv_sec, 1500000000);
    EXPECT_EQ(copied.st_mtim.tv_nsec, 123456789);
    if (keepsAttributes) {
        char value[256] = {};
        const ssize_t length
            = ::getxattr(QFile::encodeName(target).constData(), "user.xdg.referrer.url", value, sizeof value);
        EXPECT_EQ(QByteArray(value, int(qMax<ssize_t>(length, 0))), origin);
    }
}

TEST_F(FileOperations, MovesAFolderWithItsLinksAcrossVolumesAndBack)
{
    REQUIRE_SECOND_VOLUME();
    // Two equal trees: Shoot is moved and its source is gone afterwards, so Reference stays behind
    // to compare with, once after the move and again after the undo.
    for (const QString& root : {disk("Shoot"), disk("Reference")}) {
        writeFile(root + "/raw/a.cr2", QByteArray(70000, 'a'));
        writeFile(root + "/notes.txt", "notes");
        ::chmod(QFile::encodeName(root + "/notes.txt").constData(), 0600);
        QDir().mkpath(root + "/empty");
        // Three sorts of link: one to a file within the tree, one that leads nowhere and one to a
        // folder. Following the last would copy raw a second time.
        makeLink(root + "/relative", "raw/a.cr2");
        makeLink(root + "/dangling", "../missing/file");
        makeLink(root + "/folderLink", "raw");
    }
    const auto steps = awaitTask(fileIntoFolder(disk("Shoot"), memory("Projects"), std::nullopt));
    const QString moved = memory("Projects/Shoot");
    EXPECT_FALSE(QFileInfo::exists(disk("Shoot")));
    EXPECT_TRUE(itemsMatch(disk("Reference"), moved));
    EXPECT_TRUE(S_ISLNK(linkStatus(moved + "/folderLink").st_mode)) << "a link to a folder stays a link";
    EXPECT_EQ(linkStatus(moved + "/notes.txt").st_mode & 07777, 0600u);
    EXPECT_TRUE(partialsBelow(memory("Projects")).isEmpty());

    // The way back crosses the volumes too, so the undo has to copy the tree and remove it from
    // the second volume.
    awaitTask(undoSteps(steps));
    EXPECT_TRUE(itemsMatch(disk("Reference"), disk("Shoot")));
    EXPECT_FALSE(QFileInfo::exists(moved));
}

TEST_F(FileOperations, AFileArrivingInAFolderWhileItMovesAcrossVolumesIsKept)
{
    REQUIRE_SECOND_VOLUME();
    writeFile(memory("Downloads/Album/a.jpg"), "a");
    writeFile(memory("Downloads/Album/Inner/b.jpg"), "b");
    // The copy is complete and verified by now, so late.jpg isn't in it. Deleting the source
    // folder wholesale would lose that file.
    setFileOperationHooks({.beforeRenaming = [&](const QString&) {
        writeFile(memory("Downloads/Album/Inner/late.jpg"), "late");
    }});
    // The move ends in an error because the source can't be removed entirely: Inner still holds
    // the late file, and so Inner and Album stay.
    const auto error = thrownBy<SystemError>(fileIntoFolder(memory("Downloads/Album"), disk("Photos"), std::nullopt));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->message().contains("new items arrived")) << error->message().toStdString();
    EXPECT_EQ(readFile(memory("Downloads/Album/Inner/late.jpg")), "late");
    EXPECT_FALSE(QFileInfo::exists(memory("Downloads/Album/a.jpg"))) << "what was copied is gone from the source";
    // The copy keeps its final name, since a.jpg is already gone from the source and exists only
    // there.
    EXPECT_EQ(readFile(disk("Photos/Album/Inner/b.jpg")), "b");
}

TEST_F(FileOperations, AMoveAcrossVolumesThatDoesNotVerifyChangesNothing)
{
    REQUIRE_SECOND_VOLUME();
    const QString file = writeFile(memory("Downloads/clip.mov"), "original");
    writeFile(memory("Downloads/Album/inner.txt"), "original");
    // The corrupted part is added to the path of the partial copy to damage it, and to the path of
    // the item to read the source afterwards.
    const struct
    {
        QString item;
        QString corrupted; // inside the partial copy
    } cases[] = {{file, ""}, {memory("Downloads/Album"), "/inner.txt"}};
    for (const auto& c : cases) {
        setFileOperationHooks({.beforeVerifying = [&](const QString& partial) {
            // ReadWrite doesn't cut the file, so "original" becomes "Xriginal" with the same
            // length: comparing sizes would not notice it.
            QFile copy(partial + c.corrupted);
            ASSERT_TRUE(copy.open(QIODevice::ReadWrite));
            copy.write("X");
        }});
        const auto error = thrownBy<FileOpsError>(fileIntoFolder(c.item, disk("Clips"), std::nullopt));
        ASSERT_TRUE(error);
        EXPECT_EQ(*error, FileOpsError::verificationFailed(c.item));
        EXPECT_EQ(error->message(),
            "The copy of " + lastPathComponent(c.item) + " didn't match the original, so nothing was moved.");
        EXPECT_EQ(readFile(c.item + c.corrupted), "original");
        EXPECT_EQ(entriesOf(disk("Clips")), QStringList {}) << "no partial copy, no target";
    }
}

// A file another program is still writing goes on being written into the original once that has
// moved to another volume, and what is written then is lost with it. So a file that some process
// holds open for writing, or that changed since its copy began, stays where it is and its copy goes
// again: for a filing, a replacement and an undo alike. The writer is a real process.
TEST_F(FileOperations, AFileStillBeingWrittenStaysWhereItIsAndItsCopyAcrossVolumesGoes)
{
    REQUIRE_SECOND_VOLUME();
    // The text holds a typographic apostrophe, so it is read as UTF-8.
    const QString message
        = QString::fromUtf8("capture.log is still being written. Try again once it’s finished.");
    // Appends and closes again when the function returns, so no process has the file open by the
    // time of the check. Only the change itself gives it away: 7 bytes have become 14.
    const auto grow = [](const QString& path) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write("line 2\n");
    };
    // The hooks are built from a path because the original lies in a different place for each
    // operation.
    const struct
    {
        const char* name;
        bool held; // open for writing in another program throughout, writing nothing
        std::function<FileOperationHooks(const QString& original)> hooks;
    } moments[] = {
        {"open for writing in another program", true, [](const QString&) { return FileOperationHooks {}; }},
        {"grown while it was copied", false,
            [&](const QString& original) {
                // The inner lambda copies the path and the function, as it runs long after this
                // one has returned.
                return FileOperationHooks {.beforeVerifying = [=](const QString&) { grow(original); }};
            }},
        {"grown after its copy took its name", false,
            [&](const QString& original) {
                // At this point the copy already carries its final name, so the operation has to
                // take that file away again and not just a partial.
                return FileOperationHooks {.beforeRemovingOriginal = [=](const QString&) { grow(original); }};
            }},
    };
    for (const auto& moment : moments) {
        // Three moments times three operations make nine rounds, each starting from empty folders.
        for (const QString operation : {"filing", "replacing", "undoing"}) {
            SCOPED_TRACE(operation.toStdString() + ", " + moment.name);
            // Undo brings a file back from the second volume; the others take one there.
            QList<MoveStep> filed;
            QString original;
            QString folder;
            if (operation == "undoing") {
                // This first move happens before the hooks are set and before the writer starts,
                // so nothing disturbs it; only its undo is put to the test.
                filed = fileIntoFolderBlocking(
                    writeFile(disk("Downloads/capture.log"), "line 1\n"), memory("Acme"), std::nullopt, {});
                original = memory("Acme/capture.log");
                folder = disk("Downloads");
            } else {
                original = writeFile(memory("Downloads/capture.log"), "line 1\n");
                folder = disk("Clips");
                QDir().mkpath(folder);
                if (operation == "replacing")
                    writeFile(folder + "/capture.log", "old\n");
            }
            // Held in an optional so that the process starts only for the first moment and can be
            // ended before the results are read.
            std::optional<WritingProcess> writer;
            if (moment.held) {
                writer.emplace(original, WritingProcess::Pace::quiet);
                // The file must really be open for writing before the operation begins, or the
                // round would test nothing.
                ASSERT_TRUE(writer->opened());
            }
            setFileOperationHooks(moment.hooks(original));

            QString failure;
            QList<MoveStep> remaining;
            // An undo that stops reports the steps it has left, so that type has a handler of its
            // own; for a plain refusal only the message is kept.
            try {
                if (operation == "filing")
                    fileIntoFolderBlocking(original, folder, std::nullopt, {});
                else if (operation == "replacing")
                    replaceExistingBlocking(folder + "/capture.log", original, std::nullopt, {});
                else
                    undoStepsBlocking(filed, {}, {});
            } catch (const FileOperationFailure& stopped) {
                failure = stopped.message();
                remaining = stopped.remainingSteps();
            } catch (const Failure& refused) {
                failure = refused.message();
            }
            // Taken off before the checks and the clean-up, and because the next round's
            // preparation moves a file as well.
            setFileOperationHooks({});
            writer.reset();

            EXPECT_EQ(failure, message);
            // The quiet writer adds nothing, so one line is expected there; in the other rounds
            // the appended line must be in the original too.
            EXPECT_EQ(readFile(original), QByteArray(moment.held ? "line 1\n" : "line 1\nline 2\n"))
                << "the original keeps everything written to it";
            if (operation == "undoing") {
                // The only step failed, so the whole list comes back unchanged.
                EXPECT_EQ(remaining, filed) << "the undo can be tried again";
                EXPECT_EQ(entriesOf(folder), QStringList {}) << "no copy, no partial copy";
            } else if (operation == "replacing") {
                EXPECT_EQ(entriesOf(folder), QStringList {"capture.log"});
                // The old file had made way for the new one, so refusing late means bringing it
                // back as well as removing the copy.
                EXPECT_EQ(readFile(folder + "/capture.log"), QByteArray("old\n"))
                    << "the replaced file is back";
            } else {
                EXPECT_EQ(entriesOf(folder), QStringList {}) << "no copy, no partial copy";
            }
            // Each round uses only some of these folders, hence the test for existence. A file
            // left over would cause a conflict in the next round.
            for (const QString& used :
                {disk("Downloads"), disk("Clips"), memory("Downloads"), memory("Acme")}) {
                if (itemExists(used))
                    removeItem(used, true);
            }
        }
    }

    // Within a volume a move is a rename: the writer goes on writing into the file where it went.
    const QString item = writeFile(disk("Downloads/capture.log"), "line 1\n");
    WritingProcess writer(item, WritingProcess::Pace::quiet);
    ASSERT_TRUE(writer.opened());
    const struct stat before = linkStatus(item);
    EXPECT_EQ(fileIntoFolderBlocking(item, disk("Clips"), std::nullopt, {}),
        QList {MoveStep::moved(item, disk("Clips/capture.log"))});
    // The same inode number shows that the file was renamed and not copied, so the writer's open
    // descriptor still belongs to it.
    EXPECT_EQ(linkStatus(disk("Clips/capture.log")).st_ino, before.st_ino);
}

TEST_F(FileOperations, PipesAreRenamedButNeverCopied)
{
    QDir().mkpath(disk("Downloads"));
    // A rename only changes the name and doesn't read the pipe, so this works for any type of
    // file.
    makeFifo(disk("Downloads/pipe"));
    awaitTask(fileIntoFolder(disk("Downloads/pipe"), disk("Within"), std::nullopt));
    EXPECT_TRUE(S_ISFIFO(linkStatus(disk("Within/pipe")).st_mode));

    // From here on a move would be a copy, and opening a pipe to read it would wait for a writer
    // that doesn't exist.
    REQUIRE_SECOND_VOLUME();
    QDir().mkpath(memory("Downloads/Folder"));
    makeFifo(memory("Downloads/pipe"));
    writeFile(memory("Downloads/Folder/a.txt"), "a");
    makeFifo(memory("Downloads/Folder/pipe"));
    // The pipe is once the item itself and once deep in a folder next to a normal file. The
    // message names the pipe in both cases, not the folder.
    for (const QString& item : {memory("Downloads/pipe"), memory("Downloads/Folder")}) {
        const auto error = thrownBy<SystemError>(fileIntoFolder(item, disk("Across"), std::nullopt));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->message(), "Couldn't copy pipe: it isn't a regular file.");
        EXPECT_TRUE(itemExists(item));
        // For the folder this means that a.txt, which may have been copied before the pipe was
        // reached, has gone again too.
        EXPECT_EQ(entriesOf(disk("Across")), QStringList {});
    }
    EXPECT_TRUE(S_ISFIFO(linkStatus(memory("Downloads/Folder/pipe")).st_mode));
}

TEST_F(FileOperations, ALinkMovesAsALinkWhereverItPoints)
{
    const QString target = writeFile(disk("Library/book.epub"), "book");
    QDir().mkpath(disk("Downloads"));
    // Downloads and Links lie side by side, so the same relative text still leads to the book
    // after the move.
    makeLink(disk("Downloads/relative"), "../Library/book.epub");
    makeLink(disk("Downloads/dangling"), "nowhere");
    makeLink(disk("Downloads/folder"), disk("Library").toUtf8());
    for (const char* name : {"relative", "dangling", "folder"}) {
        const QString item = disk("Downloads/") + name;
        awaitTask(fileIntoFolder(item, disk("Links"), std::nullopt));
        EXPECT_TRUE(S_ISLNK(linkStatus(disk("Links/") + name).st_mode)) << name;
        // itemExists() sees the link itself. A check that follows links would call the dangling
        // one missing even if it were still there.
        EXPECT_FALSE(itemExists(item)) << name;
    }
    EXPECT_EQ(readFile(target), "book");
    EXPECT_EQ(linkText(disk("Links/relative")), "../Library/book.epub") << "the text is kept, not resolved";

    REQUIRE_SECOND_VOLUME();
    // A link on the disk that points to the other volume still moves by rename, as a link.
    writeFile(memory("Elsewhere/far.txt"), "far");
    QDir().mkpath(memory("Downloads"));
    // Where a link lies decides how it moves, not where it points: far stays on its volume and is
    // renamed, near changes volume and has to be made anew as a link.
    makeLink(disk("Downloads/far"), memory("Elsewhere/far.txt").toUtf8());
    makeLink(memory("Downloads/near"), target.toUtf8());
    awaitTask(fileIntoFolder(disk("Downloads/far"), disk("Links"), std::nullopt));
    awaitTask(fileIntoFolder(memory("Downloads/near"), disk("Links"), std::nullopt));
    for (const char* name : {"far", "near"})
        EXPECT_TRUE(S_ISLNK(linkStatus(disk("Links/") + name).st_mode)) << name;
    EXPECT_EQ(readFile(disk("Links/far")), "far");
    EXPECT_EQ(readFile(disk("Links/near")), "book");
    // The file behind the link was not moved along with it.
    EXPECT_EQ(readFile(memory("Elsewhere/far.txt")), "far");
}

TEST_F(FileOperations, OneFileSystemMountedTwiceIsCrossedByACopy)
{
    // With a bind mount both paths have the same device number, yet the kernel refuses a rename
    // from one mount to another. Comparing device numbers therefore promises a rename that fails,
    // and the move has to fall back to a copy.
    QDir().mkpath(disk("Real"));
    QDir().mkpath(disk("Bound"));
    if (::mount(QFile::encodeName(disk("Real")).constData(), QFile::encodeName(disk("Bound")).constData(),
            nullptr, MS_BIND, nullptr)
        != 0)
        GTEST_SKIP() << "a bind mount needs root: " << std::strerror(errno);
    // Created only once the mount has worked, and run at the end of the test even after a failed
    // assertion. TearDown comes later and could not remove a folder that is still a mount point.
    const struct Unmount
    {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount {QFile::encodeName(disk("Bound"))};
    // Downloads doesn't exist yet; its volume is that of the nearest folder above it.
    ASSERT_EQ(volumeIdentifier(disk("Bound")), volumeIdentifier(disk("Downloads")));

    const QString item = writeFile(disk("Downloads/report.pdf"), "pdf");
    const auto steps = awaitTask(fileIntoFolder(item, disk("Bound/Docs"), std::nullopt));
    EXPECT_EQ(steps, QList {MoveStep::moved(item, disk("Bound/Docs/report.pdf"))});
    // Read through the real folder, which shows the same files as the mounted one.
    EXPECT_EQ(readFile(disk("Real/Docs/report.pdf")), "pdf");
    EXPECT_FALSE(QFileInfo::exists(item));
}

TEST_F(FileOperations, ReplacesAnItemAndUndoesTheReplacement)
{
    for (const bool acrossVolumes : {false, true}) {
        if (acrossVolumes && !hasSecondVolume())
            continue;
        const QString existing = writeFile(disk("Links/logo.png"), "old");
        const QString incoming
            = writeFile((acrossVolumes ? memory("Downloads") : disk("Downloads")) + "/logo.png", "new");
        const auto steps = awaitTask(replaceExisting(existing, incoming, std::nullopt));
        // The steps are in the order they happened, trashing first. The undo goes backwards: it
        // moves the new file away, which frees the spot for the old one.
        ASSERT_EQ(steps.size(), 2);
        EXPECT_EQ(steps[0].kind, MoveStep::Kind::trashed);
        EXPECT_EQ(steps[0].first, existing);
        EXPECT_TRUE(steps[0].second.startsWith(homeTrashFolder() + "/files/"));
        EXPECT_EQ(steps[1], MoveStep::moved(incoming, existing));
        EXPECT_EQ(readFile(existing), "new");
        EXPECT_EQ(readFile(steps[0].second), "old");
        EXPECT_FALSE(QFileInfo::exists(incoming));

        awaitTask(undoSteps(steps));
        EXPECT_EQ(readFile(existing), "old");
        EXPECT_EQ(readFile(incoming), "new");
        EXPECT_FALSE(QFileInfo::exists(steps[0].second));
        // The Trash keeps a note beside each file; if it stayed, the Trash would list an item that
        // is gone.
        EXPECT_FALSE(QFileInfo::exists(trashInfoPath(steps[0].second)));
    }
}

TEST_F(FileOperations, AFailedReplacementPutsTheReplacedItemBack)
{
    const QString existing = writeFile(disk("Links/logo.png"), "old");
    const QString incoming = writeFile(disk("Downloads/logo.png"), "new");
    // Only the first rename fails, as on a full disk. Later ones must pass, or putting the old
    // file back would fail as well.
    int renames = 0;
    setFileOperationHooks({.beforeRenaming = [&](const QString&) {
        if (renames++ == 0)
            throw SystemError("Couldn't move logo.png: No space left on device.");
    }});
    // The plain error comes through, without a list of steps, because the rollback succeeded and
    // nothing is left to undo.
    const auto error = thrownBy<SystemError>(replaceExisting(existing, incoming, std::nullopt));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->message(), "Couldn't move logo.png: No space left on device.");
    EXPECT_EQ(readFile(existing), "old");
    EXPECT_EQ(readFile(incoming), "new");
    // Both the file and its note have left the Trash.
    EXPECT_EQ(entriesOf(disk("data/Trash/files")), QStringList {});
    EXPECT_EQ(entriesOf(disk("data/Trash/info")), QStringList {});
}

TEST_F(FileOperations, AReplacementThatCannotBeRolledBackReportsTheTrashStep)
{
    const QString existing = writeFile(disk("Links/logo.png"), "old");
    const QString incoming = writeFile(disk("Downloads/logo.png"), "new");
    // Someone else's file takes the spot between the trashing and the move, so neither can go there.
    setFileOperationHooks({.beforeRenaming = [](const QString& target) {
        // The hook runs again when the old file is to be put back. The spot is taken by then, so
        // the other program's file is left as it is.
        if (!QFileInfo::exists(target))
            writeFile(target, "theirs");
    }});
    // Now the error carries steps: the old file is still in the Trash, and the caller needs its
    // place there to offer an undo.
    const auto failure = thrownBy<FileOperationFailure>(replaceExisting(existing, incoming, std::nullopt));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "logo.png already exists there.");
    // Only the trashing remains, since the move never took place.
    ASSERT_EQ(failure->remainingSteps().size(), 1);
    const MoveStep step = failure->remainingSteps().first();
    EXPECT_EQ(step.kind, MoveStep::Kind::trashed);
    EXPECT_EQ(readFile(step.second), "old");
    EXPECT_EQ(readFile(existing), "theirs");
    EXPECT_EQ(readFile(incoming), "new");
}

TEST_F(FileOperations, TrashesAnItemIntoTheTrashOfItsVolume)
{
    const QString item = writeFile(disk("Downloads/old.zip"), "zip");
    const auto steps = awaitTask(moveToTrash(item));
    // The step records where the item was and where it lies now; an undo needs both.
    EXPECT_EQ(steps, QList {MoveStep::trashed(item, disk("data/Trash/files/old.zip"))});
    EXPECT_EQ(readFile(disk("data/Trash/files/old.zip")), "zip");
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_TRUE(QFileInfo::exists(disk("data/Trash/info/old.zip.trashinfo")));
}

TEST_F(FileOperations, UndoesEveryKindOfStep)
{
    // On a second volume, when there is one, so that undoing an offload has to copy between
    // volumes.
    const QString copyFolder = hasSecondVolume() ? memory("Drive") : disk("Drive");
    // Each case prepares its files and returns the steps to undo, and its check then looks at the
    // disk. The steps for offloading and for removed folders are written by hand, so those
    // operations need not run here.
    const struct
    {
        const char* name;
        std::function<QList<MoveStep>()> make;
        std::function<void()> check;
    } cases[] = {
        {"moved, its old folder made again",
            [&] {
                const auto steps
                    = awaitTask(fileIntoFolder(writeFile(disk("In/a.txt"), "a"), disk("Out"), {}));
                // The old folder is gone, so the undo has to make it before the file can return.
                QDir(disk("In")).removeRecursively();
                return steps;
            },
            [&] {
                EXPECT_EQ(readFile(disk("In/a.txt")), "a");
                EXPECT_FALSE(QFileInfo::exists(disk("Out/a.txt")));
            }},
        {"trashed", [&] { return awaitTask(moveToTrash(writeFile(disk("In/b.txt"), "b"))); },
            [&] {
                EXPECT_EQ(readFile(disk("In/b.txt")), "b");
                EXPECT_EQ(entriesOf(disk("data/Trash/files")), QStringList {});
                EXPECT_EQ(entriesOf(disk("data/Trash/info")), QStringList {});
            }},
        {"offloaded",
            [&] {
                // Only the copy on the drive exists. The first path of the step is the spot in the
                // project, and its folders have to be made.
                writeFile(copyFolder + "/Acme/c.txt", "c");
                return QList {MoveStep::offloaded(disk("Acme/Docs/c.txt"), copyFolder + "/Acme/c.txt")};
            },
            [&] {
                EXPECT_EQ(readFile(disk("Acme/Docs/c.txt")), "c");
                EXPECT_EQ(readFile(copyFolder + "/Acme/c.txt"), "c") << "the drive copy is kept";
            }},
        {"removed folder", [&] { return QList {MoveStep::removedDirectory(disk("Gone/Deeper"))}; },
            [&] { EXPECT_TRUE(QFileInfo(disk("Gone/Deeper")).isDir()); }},
        {"removed folder that is back already",
            [&] {
                // The folder is there again with a file in it: the undo must accept that and leave
                // the content alone.
                writeFile(disk("Back/keep.txt"), "keep");
                return QList {MoveStep::removedDirectory(disk("Back"))};
            },
            [&] { EXPECT_EQ(readFile(disk("Back/keep.txt")), "keep"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        awaitTask(undoSteps(c.make()));
        c.check();
        EXPECT_TRUE(partialsBelow(disk("")).isEmpty());
    }
}

TEST_F(FileOperations, UndoStopsWhereItCannotBringAnItemBack)
{
    // Each case that puts something on an old spot has a folder letter of its own, so leftovers of
    // one case don't disturb the next.
    const struct
    {
        const char* name;
        std::function<MoveStep()> make;
        QString message;
    } cases[] = {
        {"moved, old spot taken",
            [&] {
                const auto steps
                    = awaitTask(fileIntoFolder(writeFile(disk("A/a.txt"), "a"), disk("Out"), {}));
                writeFile(disk("A/a.txt"), "new");
                return steps.first();
            },
            "Couldn't undo: something new is already at a.txt's old spot."},
        {"moved, item gone",
            [&] {
                const auto steps
                    = awaitTask(fileIntoFolder(writeFile(disk("B/b.txt"), "b"), disk("Out"), {}));
                QFile::remove(disk("Out/b.txt"));
                return steps.first();
            },
            "b.txt is no longer where it was."},
        {"trashed, old spot taken",
            [&] {
                const auto steps = awaitTask(moveToTrash(writeFile(disk("C/c.txt"), "c")));
                writeFile(disk("C/c.txt"), "new");
                return steps.first();
            },
            "Couldn't undo: something new is already at c.txt's old spot."},
        {"trashed, Trash emptied",
            [&] {
                const auto steps = awaitTask(moveToTrash(writeFile(disk("D/draft.txt"), "d")));
                // Removes the file only; its note stays in the Trash, and the undo must not take
                // that for the item.
                QFile::remove(steps.first().second);
                return steps.first();
            },
            "draft.txt is no longer where it was."},
        {"offloaded, old spot taken",
            [&] {
                writeFile(disk("E/e.txt"), "new");
                return MoveStep::offloaded(disk("E/e.txt"), writeFile(disk("Drive/e.txt"), "e"));
            },
            "Couldn't undo: something new is already at e.txt's old spot."},
        {"offloaded, drive copy gone",
            [&] { return MoveStep::offloaded(disk("F/f.txt"), disk("Drive/gone.txt")); },
            "gone.txt is no longer where it was."},
        {"removed folder, a file there",
            [&] {
                // A plain file where the folder should be, unlike a folder that is already back,
                // blocks the undo.
                writeFile(disk("G"), "file");
                return MoveStep::removedDirectory(disk("G"));
            },
            "Couldn't undo: something new is already at G's old spot."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const MoveStep step = c.make();
        const auto failure = thrownBy<FileOperationFailure>(undoSteps({step}));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        // The failed step comes back unchanged, so it can be tried again later.
        EXPECT_EQ(failure->remainingSteps(), QList {step});
    }
    // Neither side was touched: the new file keeps the old spot and the moved one stays where it
    // went.
    EXPECT_EQ(readFile(disk("A/a.txt")), "new");
    EXPECT_EQ(readFile(disk("Out/a.txt")), "a");
    EXPECT_TRUE(partialsBelow(disk("")).isEmpty());
}

TEST_F(FileOperations, AnUndoThatStopsKeepsTheStepsStillToUndoAndCanBeRetried)
{
    QList<MoveStep> steps;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        steps += awaitTask(fileIntoFolder(writeFile(disk("In/") + name, name), disk("Out"), {}));
    // Blocks the middle one of the three steps, so that one step is undone before it and one is
    // not reached.
    writeFile(disk("In/b.txt"), "blocker");

    const auto failure = thrownBy<FileOperationFailure>(undoSteps(steps));
    ASSERT_TRUE(failure);
    // Casting to a reference throws if the cause is of another type, which fails the test as well.
    EXPECT_EQ(dynamic_cast<const FileOpsError&>(failure->underlying()),
        FileOpsError::undoBlocked(disk("In/b.txt")));
    // The undo begins at the end: c.txt is back, b.txt is blocked and a.txt wasn't tried. The
    // first two steps remain, the blocked one included.
    EXPECT_EQ(failure->remainingSteps(), steps.mid(0, 2));
    EXPECT_EQ(readFile(disk("In/c.txt")), "c.txt");
    EXPECT_EQ(readFile(disk("Out/a.txt")), "a.txt");

    QFile::remove(disk("In/b.txt"));
    // Only the remaining steps are given. After the blocker is gone they finish the undo without
    // touching c.txt again.
    awaitTask(undoSteps(failure->remainingSteps()));
    EXPECT_EQ(readFile(disk("In/a.txt")), "a.txt");
    EXPECT_EQ(readFile(disk("In/b.txt")), "b.txt");
    EXPECT_EQ(entriesOf(disk("Out")), QStringList {});
}

TEST_F(FileOperations, AnItemExistsEvenAsADanglingLinkAndItsVolumeIsFoundFromAnAncestor)
{
    makeLink(disk("dangling"), "nowhere");
    EXPECT_TRUE(itemExists(disk("dangling")));
    EXPECT_FALSE(itemExists(disk("nothing")));
    // None of these folders exists, so the search goes up to the test's folder and takes its
    // device number.
    EXPECT_EQ(volumeIdentifier(disk("not/made/yet")), quint64(linkStatus(m_disk.path()).st_dev));
    if (hasSecondVolume()) {
        EXPECT_NE(volumeIdentifier(memory("not/made/yet")), volumeIdentifier(disk("not/made/yet")));
    }
}

// A name is bytes: a Latin-1 "café" and a name holding a real U+FFFD in that place read alike,
// yet each operation reaches exactly its own file, and the Trash and the log keep the bytes.
TEST_F(FileOperations, NamesThatAreNotUtf8KeepTheirBytesThroughEveryOperation)
{
    // The single byte E9 is "é" in Latin-1 but no valid UTF-8, so the path is built from native
    // bytes instead of text.
    const QString latin1 = writeFile(pathFromNative(nativePath(disk("Downloads")) + "/caf\xe9.txt"), "latin");
    const QString lookalike = writeFile(disk("Downloads/caf\uFFFD.txt"), "real");
    // Makes sure the two really look alike when shown; otherwise the rest would not prove that
    // names are compared by their bytes.
    ASSERT_EQ(displayText(latin1), displayText(lookalike));

    QList<MoveStep> steps = awaitTask(fileIntoFolder(latin1, disk("Work"), std::nullopt));
    const QString filed = pathFromNative(nativePath(disk("Work")) + "/caf\xe9.txt");
    EXPECT_EQ(steps, QList {MoveStep::moved(latin1, filed)});
    EXPECT_EQ(readFile(filed), "latin");
    EXPECT_EQ(readFile(lookalike), "real");

    steps += awaitTask(moveToTrash(filed));
    const QString trashed = steps.last().second;
    EXPECT_TRUE(nativePath(trashed).endsWith("/files/caf\xe9.txt"));
    EXPECT_EQ(readFile(trashed), "latin");
    // The note in the Trash keeps the path percent-encoded: byte E9 becomes %E9, while the slashes
    // stay as they are.
    EXPECT_TRUE(readFile(trashInfoPath(trashed))
                    .contains("\nPath=" + nativePath(disk("Work")).toPercentEncoding("/") + "/caf%E9.txt\n"));

    const QByteArray line = encodeJournalLine(MoveRecord::make("café", steps));
    EXPECT_TRUE(line.contains("Work\\/caf%E9.txt")) << line.constData();
    // The log line has to give back equal steps after being read, or an undo after a restart would
    // look for the wrong file.
    EXPECT_EQ(moveRecordFromJson(QJsonDocument::fromJson(line).object()).steps, steps);

    // Goes backwards through both steps: out of the Trash into Work, then from Work to Downloads.
    awaitTask(undoSteps(steps));
    EXPECT_EQ(readFile(latin1), "latin");
    EXPECT_EQ(readFile(lookalike), "real");
    EXPECT_EQ(entriesOf(disk("data/Trash/info")), QStringList {});

    REQUIRE_SECOND_VOLUME();
    const auto across = awaitTask(fileIntoFolder(latin1, memory("Work"), std::nullopt));
    EXPECT_EQ(readFile(across.first().second), "latin");
    EXPECT_TRUE(nativePath(across.first().second).endsWith("/Work/caf\xe9.txt"));
    EXPECT_FALSE(itemExists(latin1));
    EXPECT_EQ(readFile(lookalike), "real");
    EXPECT_TRUE(partialsBelow(memory("")).isEmpty());
}

// A drive's folder left behind by an unmount lies on the system disk: filing into it or putting an
// item back there would hide the file under the drive's next mount.
TEST_F(FileOperations, NothingIsPutWhereADriveIsNotMounted)
{
    MountFixture fixture;
    const QString stick = fixture.plugInStick();
    const QString atTop = writeFile(stick + "/keep.txt", "top");
    const QString inFolder = writeFile(stick + "/Downloads/notes.txt", "notes");
    QList<MoveStep> steps = awaitTask(fileIntoFolder(atTop, disk("Work"), std::nullopt));
    steps += awaitTask(fileIntoFolder(inFolder, disk("Work"), std::nullopt));
    // Noted while the drive is still mounted. Both files went to Work on the disk, yet the list
    // names the stick, since it holds the places they would return to.
    const QList<VolumeInfo> volumes = restoringVolumes(steps);
    EXPECT_EQ(volumes, (QList {VolumeInfo {"STICK-UUID", "Stick", stick}}));
    // Without this folder the undo of notes.txt would first have to make it, which is the case the
    // first row below depends on.
    QDir(stick + "/Downloads").removeRecursively();

    // The path remains as an ordinary folder, so a simple test for its existence would not notice
    // the missing drive.
    fixture.unmount(stick);
    const QString missing = writeFile(disk("Downloads/report.pdf"), "pdf");
    EXPECT_EQ(thrownBy<FileOpsError>(fileIntoFolder(missing, stick + "/Projects", std::nullopt)),
        FileOpsError::driveDisconnected("Stick"));
    const struct
    {
        QList<VolumeInfo> volumes;
        QString message;
    } undos[] = {
        {{}, "Stick isn't connected. Plug it in to put back notes.txt."}, // its folder would be made
        {volumes, "Stick isn't connected. Plug it in to put back notes.txt."},
    };
    for (const auto& undo : undos) {
        const auto failure = thrownBy<FileOperationFailure>(undoSteps(steps, undo.volumes));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), undo.message);
        // notes.txt was filed last and is tried first. It fails at once, so both steps are still
        // there.
        EXPECT_EQ(failure->remainingSteps(), steps);
    }
    // The drive's folder itself exists: only the remembered volume keeps the file off the disk.
    const auto top = thrownBy<FileOperationFailure>(undoSteps(steps.mid(0, 1), volumes));
    ASSERT_TRUE(top);
    EXPECT_EQ(top->message(), "Stick isn't connected. Plug it in to put back keep.txt.");
    // Nothing was written into the unmounted folder, neither a file nor a new subfolder.
    EXPECT_EQ(entriesOf(stick), QStringList {});
    EXPECT_EQ(readFile(disk("Work/keep.txt")), "top");
    EXPECT_TRUE(itemExists(missing));

    // With the drive back at the same place, the very same steps and volumes go through.
    fixture.mount("/dev/sdb1", stick);
    awaitTask(undoSteps(steps, volumes));
    EXPECT_EQ(readFile(atTop), "top");
    EXPECT_EQ(readFile(inFolder), "notes");
}

// Another program (trash-restore, a file manager) put an item back: its step is done already.
TEST_F(FileOperations, AnItemPutBackByAnotherProgramCountsAsUndone)
{
    // Three states before the undo: a.txt was moved back by hand, b.txt is still in the Trash, and
    // c.txt was restored together with the removal of its note.
    QList<MoveStep> steps = awaitTask(fileIntoFolder(writeFile(disk("In/a.txt"), "a"), disk("Out"), {}));
    steps += awaitTask(moveToTrash(writeFile(disk("In/b.txt"), "b")));
    steps += awaitTask(moveToTrash(writeFile(disk("In/c.txt"), "c")));
    ASSERT_EQ(::rename(QFile::encodeName(steps[0].second).constData(),
                  QFile::encodeName(steps[0].first).constData()),
        0);
    ASSERT_EQ(::rename(QFile::encodeName(steps[2].second).constData(),
                  QFile::encodeName(steps[2].first).constData()),
        0);
    // A program that restores from the Trash removes the note too, so the undo must cope without
    // it.
    QFile::remove(trashInfoPath(steps[2].second));

    awaitTask(undoSteps(steps));
    // Each file holds the first letter of its name: "a" in a.txt.
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        EXPECT_EQ(readFile(disk("In/") + name), QByteArray(name).left(1)) << name;
    EXPECT_EQ(entriesOf(disk("data/Trash/files")), QStringList {});
    EXPECT_EQ(entriesOf(disk("data/Trash/info")), QStringList {});
}

// While a copy is written its partial is locked and noted in the home folder; afterwards neither
// the partial nor its note is left.
TEST_F(FileOperations, APartialCopyInProgressIsLockedAndNoted)
{
    REQUIRE_SECOND_VOLUME();
    const QString item = writeFile(memory("Downloads/big.bin"), QByteArray(64 * 1024, 'x'));
    bool checked = false;
    // Runs in the middle of the copy, when the partial is complete but not yet verified or
    // renamed.
    setFileOperationHooks({.beforeVerifying = [&](const QString& partial) {
        EXPECT_FALSE(removeStalePartial(partial)) << "in progress";
        const QStringList notes = entriesOf(partialCopyNotesFolder());
        ASSERT_EQ(notes.size(), 1);
        // The note holds the partial's path as native bytes, which is how a later sweep can find
        // it.
        EXPECT_EQ(readFile(partialCopyNotesFolder() + "/" + notes.first()), nativePath(partial));
        sweepPartialCopies();
        EXPECT_TRUE(itemExists(partial)) << "a sweep leaves a copy in progress alone";
        // A failed ASSERT leaves only this lambda, so the flag also shows that it ran through to
        // the end.
        checked = true;
    }});
    awaitTask(fileIntoFolder(item, disk("Work"), std::nullopt));
    EXPECT_TRUE(checked);
    EXPECT_EQ(readFile(disk("Work/big.bin")).size(), 64 * 1024);
    EXPECT_EQ(entriesOf(partialCopyNotesFolder()), QStringList {});
    EXPECT_TRUE(partialsBelow(disk("")).isEmpty());
}

// A real drive: an ext4 image loop-mounted where the desktop mounts drives. Needs root.
TEST_F(FileOperations, ARealDriveUnpluggedMidWayGetsNothingOnTheDiskAndLosesItsPartialCopyOnReturn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "loop-mounting a drive image needs root";
    const QString image = disk("drive.img");
    // Makes the file 16 MiB long, the size of the drive, without writing its content.
    QFile(writeFile(image)).resize(16 * 1024 * 1024);
    // True only if the program ended by itself with code 0; one that can't be started, runs too
    // long or crashes counts as failed.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(waitBudget(30'000)) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    };
    if (!run("mkfs.ext4", {"-q", "-F", "-L", "Stick", image}))
        GTEST_SKIP() << "couldn't make an ext4 image";
    const QString stick = disk("media/alice/Stick");
    QDir().mkpath(stick);
    const auto mount = [&] { return run("mount", {"-o", "loop", image, stick}); };
    if (!mount())
        GTEST_SKIP() << "couldn't loop-mount the image here";
    // Takes the drive off even when an assertion ends the test early. The lazy form works while
    // files on it are still open.
    const struct Unmount
    {
        QString point;
        ~Unmount() { QProcess::execute("umount", {"-l", point}); }
    } unmount {stick};
    // Keeps the live places of the system but looks for drives in the test's folder under a
    // made-up user, so the image counts as that user's drive.
    Mounts::Places places = ownLivePlaces();
    places.mediaRoot = disk("media");
    places.userName = "alice";
    Mounts::setCurrent(std::make_shared<const Mounts>(places));
    // The mounts are shared by the whole process, so the next test must get its own back. Declared
    // after the unmounting guard, this one runs before it.
    const struct Restore
    {
        ~Restore() { useOwnMounts(); }
    } restore;

    // Undo of a move from the drive after it was unmounted: nothing lands in its empty folder.
    const QString item = writeFile(stick + "/keep.txt", "keep");
    const auto steps = awaitTask(fileIntoFolder(item, disk("Work"), std::nullopt));
    const QList<VolumeInfo> volumes = restoringVolumes(steps);
    ASSERT_EQ(volumes.size(), 1);
    // The plain form, as nothing is open on the drive. The folder below it stays and is empty.
    ASSERT_TRUE(run("umount", {stick}));
    const auto failure = thrownBy<FileOperationFailure>(undoSteps(steps, volumes));
    ASSERT_TRUE(failure);
    EXPECT_EQ(
        failure->message(), volumes.first().name + " isn't connected. Plug it in to put back keep.txt.");
    EXPECT_EQ(entriesOf(stick), QStringList {});
    ASSERT_TRUE(mount());
    // Retries with the steps from the error, the way a user would after plugging the drive in
    // again.
    awaitTask(undoSteps(failure->remainingSteps(), volumes));
    EXPECT_EQ(readFile(item), "keep");

    // A copy onto the drive when it is pulled out (lazily) half-way: the drive is named, the partial
    // copy stays on the drive, noted, and goes when the drive is back.
    const QString incoming = writeFile(disk("Downloads/big.bin"), QByteArray(1024 * 1024, 'b'));
    QString partial;
    // The copy still has files open on the drive, so a plain unmount would be refused as busy. The
    // lazy one takes the path away at once while the open files live on.
    setFileOperationHooks({.beforeVerifying = [&](const QString& made) {
        partial = made;
        run("umount", {"-l", stick});
    }});
    const auto lost = thrownBy<FileOpsError>(fileIntoFolder(incoming, stick + "/Projects", std::nullopt));
    ASSERT_TRUE(lost);
    // The cause is named as the lost drive, not as a copy that failed to verify.
    EXPECT_EQ(lost->message(), "Stick was disconnected while copying big.bin.");
    setFileOperationHooks({});
    EXPECT_EQ(readFile(incoming).size(), 1024 * 1024) << "the original stays";
    // The partial can't be reached now, so its note must remain; without it nothing would lead to
    // the leftover once the drive is back.
    EXPECT_EQ(entriesOf(partialCopyNotesFolder()).size(), 1);
    // Tried repeatedly, because a lazily detached drive may stay in use for a moment.
    ASSERT_TRUE(waitUntil([&] { return mount(); }));
    ASSERT_TRUE(itemExists(partial)) << "left on the drive";
    // Now that the drive is there and no copy is running, the sweep removes the partial and its
    // note together.
    sweepPartialCopies();
    EXPECT_FALSE(itemExists(partial));
    EXPECT_EQ(entriesOf(partialCopyNotesFolder()), QStringList {});
}

// An item swapped for another under its name since it was listed (a folder, another file, a link)
// is never moved in its place: not when the swap came before the operation, nor at its last
// moment, right before the rename or, across volumes, before the original is removed.
TEST_F(FileOperations, AnItemSwappedForAnotherSinceItWasListedIsNeverMoved)
{
    // Each entry has a way to put the newcomer in place and a test that it is still there
    // afterwards. For the link only its text is compared, so the file it points to is not read.
    const struct
    {
        const char* what;
        std::function<void(const QString&)> swap;
        std::function<bool(const QString&)> isThere;
    } swaps[] = {
        {"a folder", [](const QString& path) { writeFile(path + "/inside.txt", "folder"); },
            [](const QString& path) { return readFile(path + "/inside.txt") == "folder"; }},
        {"another file", [](const QString& path) { writeFile(path, "another"); },
            [](const QString& path) { return S_ISREG(linkStatus(path).st_mode) && readFile(path) == "another"; }},
        {"a link", [](const QString& path) { makeLink(path, "/etc/passwd"); },
            [](const QString& path) { return linkText(path) == "/etc/passwd"; }},
    };
    for (const bool acrossVolumes : {false, true}) {
        if (acrossVolumes && !hasSecondVolume())
            continue;
        // With both volumes there are 2 x 2 x 3 = 12 rounds: where the item goes, when the swap
        // happens and what takes its place.
        for (const bool lastMoment : {false, true}) {
            for (const auto& swap : swaps) {
                SCOPED_TRACE(std::string(swap.what) + (acrossVolumes ? ", across volumes" : "")
                    + (lastMoment ? ", at the last moment" : ""));
                const QString item = writeFile(disk("Downloads/report.pdf"), "report");
                const QString folder = acrossVolumes ? memory("Acme") : disk("Acme");
                // Taken while the real item is still there and handed to the operation, which has
                // to compare it with what it finds under the name.
                const ItemIdentity listed = *itemIdentity(item);
                // The original is kept aside, as another program would do it.
                const auto swapIt = [&] {
                    // Renamed and not deleted, so the old file keeps its inode and the newcomer
                    // can't be given the same number.
                    QFile::rename(item, item + ".old");
                    swap.swap(item);
                };
                if (!lastMoment)
                    swapIt();
                else if (acrossVolumes)
                    setFileOperationHooks({.beforeRemovingOriginal = [&](const QString&) { swapIt(); }});
                else
                    setFileOperationHooks({.beforeRenaming = [&](const QString&) { swapIt(); }});

                std::optional<FileOpsError> error;
                try {
                    fileIntoFolderBlocking(item, folder, std::nullopt, {}, listed);
                } catch (const FileOpsError& thrown) {
                    error = thrown;
                }
                // The hooks refer to swapIt, which ends with this round.
                setFileOperationHooks({});
                EXPECT_EQ(error, FileOpsError::replaced(item));
                EXPECT_TRUE(swap.isThere(item));
                // The verified copy of the original stays: it may be all that is left of it.
                const QString target = folder + "/report.pdf";
                // Across volumes the late swap comes when the copy is already in place, so the
                // target holds "report". In the other three combinations nothing may be at the
                // target.
                EXPECT_TRUE(acrossVolumes && lastMoment ? readFile(target) == "report" : !itemExists(target));
                // The next round needs the name free again, whether a file, a folder or a link
                // took it.
                for (const QString& path : {item, item + ".old", folder}) {
                    if (itemExists(path))
                        removeItem(path, true);
                }
            }
        }
    }
    const QString item = writeFile(disk("Downloads/report.pdf"), "report");
    EXPECT_EQ(FileOpsError::replaced(item).message(),
        "report.pdf was swapped for another item since it was listed, so nothing was moved.");
}

TEST_F(FileOperations, ATrashRefusesAnItemSwappedForAnother)
{
    // The first round swaps before the operation starts, the second when a place in the Trash has
    // already been picked for the item.
    for (const bool lastMoment : {false, true}) {
        const QString item = writeFile(disk("Downloads/report.pdf"), "report");
        const ItemIdentity listed = *itemIdentity(item);
        const auto swapIt = [&] {
            QFile::rename(item, item + ".old");
            writeFile(item + "/inside.txt", "folder");
        };
        QString place;
        if (lastMoment)
            setFileOperationHooks({.beforeTrashing = [&](const QString& into) {
                // Remembers the chosen place, so that the checks can look for leftovers there.
                place = into;
                swapIt();
            }});
        else
            swapIt();
        std::optional<FileOpsError> error;
        try {
            moveToTrashBlocking(item, {}, listed);
        } catch (const FileOpsError& thrown) {
            error = thrown;
        }
        setFileOperationHooks({});
        EXPECT_EQ(error, FileOpsError::replaced(item));
        EXPECT_EQ(readFile(item + "/inside.txt"), "folder");
        if (lastMoment) {
            // The folder that took the item's name didn't end up in the Trash.
            EXPECT_FALSE(itemExists(place));
            EXPECT_FALSE(itemExists(trashInfoPath(place))) << "its claim on a name in the Trash is given up";
        }
        // The name now belongs to a folder; it has to go before the next round can write a file
        // there.
        removeItem(item, true);
        removeItem(item + ".old", true);
    }
}
