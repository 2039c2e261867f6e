/*
 * Checks the file system primitives on real files in temporary folders: renaming without
 * replacing, copying with metadata, removing, creating folders and clearing away stale partial
 * copies. Much of it is about symbolic links, which have to be treated as items of their own and
 * not followed, except when folders are created. The helpers therefore read and set the status of
 * a link itself. Mounted and missing drives are played by MountFixture.
 */
#include "platform/FileSystem.h"
#include "MountFixture.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Uses lstat, so a link reports its own type and times, not those of its target. For a missing
// path the struct stays zeroed, and a mode of 0 matches none of the file types.
struct stat linkStatus(const QString& path)
{
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

void setTimes(const QString& path, time_t modified)
{
    // The first entry is the access time, the second the modification time. The 250 nanoseconds
    // show whether a copy keeps more than whole seconds.
    const timespec times[2] = {{modified - 100, 0}, {modified, 250}};
    ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

} // namespace

TEST(FileSystem, RenamingNeverReplacesAnItemWithOrWithoutTheKernelsHelp)
{
    QTemporaryDir dir;
    const auto root = dir.path();
    const struct
    {
        // Both functions take the same arguments and return 0 or an errno value, so the same cases
        // can run through each.
        const char* name;
        std::function<int(const QString&, const QString&)> rename;
    } ways[] = {{"renameat2", renameWithoutReplacing}, {"link and unlink", renameByLinking}};
    const struct
    {
        const char* name;
        std::function<void(const QString&)> make;
        mode_t type;
    } items[] = {
        {"file", [](const QString& path) { writeFile(path, "x"); }, S_IFREG},
        {"link", [](const QString& path) { makeLink(path, "somewhere"); }, S_IFLNK},
        {"folder", [](const QString& path) { writeFile(path + "/inner.txt", "x"); }, S_IFDIR},
    };
    for (const auto& way : ways) {
        for (const auto& item : items) {
            SCOPED_TRACE(std::string(way.name) + ", " + item.name);
            const QString from = root + "/" + way.name + item.name;
            item.make(from);
            // A plain rename would replace this file with a file or a link, and would fail with
            // ENOTDIR for a folder. Both ways have to answer EEXIST for all three.
            writeFile(root + "/taken", "taken");
            EXPECT_EQ(way.rename(from, root + "/taken"), EEXIST);
            EXPECT_EQ(readFile(root + "/taken"), "taken");
            EXPECT_EQ(linkStatus(from).st_mode & S_IFMT, item.type);

            EXPECT_EQ(way.rename(from, root + "/moved"), 0);
            EXPECT_EQ(linkStatus(root + "/moved").st_mode & S_IFMT, item.type);
            // exists() follows links and the link here points at nothing, so isSymLink() is needed
            // to notice one left behind.
            EXPECT_FALSE(QFileInfo(from).exists() || QFileInfo(from).isSymLink());
            // Frees the name for the next item: the first call clears a folder, the second a file
            // or a link.
            QDir(root + "/moved").removeRecursively();
            QFile::remove(root + "/moved");
        }
    }
}

TEST(FileSystem, ACopyKeepsModesTimesAndExtendedAttributes)
{
    QTemporaryDir dir;
    const QString source = dir.path() + "/Album";
    writeFile(source + "/photo.jpg", "jpg");
    makeLink(source + "/latest", "photo.jpg");
    ::chmod(QFile::encodeName(source + "/photo.jpg").constData(), 0604);
    ::chmod(QFile::encodeName(source).constData(), 0750);
    const QByteArray origin = "https://example.org/album";
    // Not every file system accepts user attributes, so the copy is checked for this one only if
    // it could be set here.
    const bool attributes = ::setxattr(QFile::encodeName(source + "/photo.jpg").constData(),
                                "user.xdg.origin.url", origin.constData(), size_t(origin.size()), 0)
        == 0;
    // The times are set after everything is written, because adding an entry to a folder changes
    // the folder's modification time. The copy faces the same problem: it has to set the folder's
    // time after filling it.
    setTimes(source + "/photo.jpg", 1400000000);
    setTimes(source + "/latest", 1300000000);
    setTimes(source, 1200000000);

    copyItem(source, dir.path() + "/Copy");
    for (const auto& [name, mode, modified] : {std::tuple {"", 0750u, 1200000000},
             {"/photo.jpg", 0604u, 1400000000}, {"/latest", 0u, 1300000000}}) {
        SCOPED_TRACE(name);
        const struct stat copied = linkStatus(dir.path() + "/Copy" + name);
        // Mode 0 in the table means that the mode is not compared, as for the link, whose
        // permission bits carry no meaning on Linux.
        if (mode) {
            EXPECT_EQ(copied.st_mode & 07777, mode);
        }
        EXPECT_EQ(copied.st_mtim.tv_sec, modified);
        EXPECT_EQ(copied.st_mtim.tv_nsec, 250);
    }
    EXPECT_TRUE(S_ISLNK(linkStatus(dir.path() + "/Copy/latest").st_mode));
    EXPECT_EQ(readFile(dir.path() + "/Copy/photo.jpg"), "jpg");
    if (attributes) {
        char value[256] = {};
        const ssize_t length = ::getxattr(QFile::encodeName(dir.path() + "/Copy/photo.jpg").constData(),
            "user.xdg.origin.url", value, sizeof value);
        // getxattr returns -1 on failure. Raised to 0, that gives an empty array and an ordinary
        // mismatch instead of a negative size.
        EXPECT_EQ(QByteArray(value, int(qMax<ssize_t>(length, 0))), origin);
    }
}

TEST(FileSystem, ACopyRefusesPipesAndDevicesWithoutOpeningThem)
{
    QTemporaryDir dir;
    // Opening a pipe for reading blocks until somebody writes to it, so a copy that opened this
    // one would hang the test.
    makeFifo(dir.path() + "/pipe");
    for (const QString& item : {dir.path() + "/pipe", QStringLiteral("/dev/null")}) {
        EXPECT_THROW(copyItem(item, dir.path() + "/copy"), UnsupportedItem) << item.toStdString();
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/copy"));
    }
}

TEST(FileSystem, RemovingAFolderNeverFollowsItsLinks)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/Keep/precious.txt", "keep");
    writeFile(dir.path() + "/Gone/Deep/a.txt");
    // Both links lead into Keep, one to the folder and one to the file in it. A removal that
    // followed either would delete precious.txt.
    makeLink(dir.path() + "/Gone/folder", "../Keep");
    makeLink(dir.path() + "/Gone/Deep/file", "../../Keep/precious.txt");
    removeItem(dir.path() + "/Gone");
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Gone"));
    EXPECT_EQ(readFile(dir.path() + "/Keep/precious.txt"), "keep");
}

TEST(FileSystem, CreatingFoldersFollowsLinksButStopsAtAFile)
{
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/Real");
    makeLink(dir.path() + "/Linked", "Real");
    createFolders(dir.path() + "/Linked/New/Deeper");
    EXPECT_TRUE(QFileInfo(dir.path() + "/Real/New/Deeper").isDir());

    writeFile(dir.path() + "/notes.txt");
    try {
        createFolders(dir.path() + "/notes.txt/Sub");
        FAIL() << "no error";
    } catch (const SystemError& error) {
        // The message names the item that stands in the way, not the folder that was asked for.
        EXPECT_EQ(error.message(), "Couldn't create the folder notes.txt: Not a directory.");
    }
}

TEST(FileSystem, NoFolderIsMadeBelowTheFolderOfADriveThatIsNotMounted)
{
    MountFixture fixture;
    fixture.plugInStick();
    createFolders(fixture.media("Stick") + "/Projects/Acme");
    EXPECT_TRUE(QFileInfo(fixture.media("Stick") + "/Projects/Acme").isDir());

    fixture.unmount(fixture.media("Stick"));
    createFolders(fixture.media("Stick") + "/Projects/Acme"); // there already: nothing to make
    // Beta is refused although its parent folder Projects still exists, since what counts is
    // whether the drive is mounted. The folder for Other was never there at all.
    for (const QString& folder : {fixture.media("Stick") + "/Projects/Beta", fixture.media("Other") + "/x"}) {
        try {
            createFolders(folder);
            ADD_FAILURE() << "made " << qPrintable(folder);
        } catch (const DriveNotMounted& missing) {
            EXPECT_EQ(missing.driveName(), folder.startsWith(fixture.media("Stick")) ? "Stick" : "Other");
        }
    }
    EXPECT_FALSE(QFileInfo::exists(fixture.media("Stick") + "/Projects/Beta"));
    EXPECT_FALSE(QFileInfo::exists(fixture.media("Other")));
}

// A partial copy is removed only when it is ours by its exact name and nobody holds its lock.
TEST(FileSystem, RemovesOnlyPartialCopiesThatNobodyIsWriting)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    // The exact form matters: a leading dot, an upper-case UUID and the suffix. The lookalikes
    // below each break one part of it.
    const QString name = ".6F1C2A9E-5B7D-4E3A-9C1F-0D2B8A4E6C11.varnholt-partial";
    writeFile(root + "/Keep/precious.txt", "keep");

    writeFile(root + "/stale/" + name, "half a file");
    writeFile(root + "/staleFolder/" + name + "/inner/a.txt", "a");
    // Leads from the stale folder back to Keep, so clearing the folder away must not follow it.
    makeLink(root + "/staleFolder/" + name + "/keep", "../../Keep");
    writeFile(root + "/locked/" + name, "being written");
    // A flock lock belongs to the open file, not to the process, so it also holds off another open
    // of the same file within this test. A read-only descriptor is enough for an exclusive lock.
    const int held = ::open(QFile::encodeName(root + "/locked/" + name).constData(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    QDir().mkpath(root + "/link");
    makeLink(root + "/link/" + name, "../Keep"); // just made: a link copy in progress
    writeFile(root + "/lookalikes/" + name.toLower(), "x");
    writeFile(root + "/lookalikes/" + name + ".txt", "x");
    writeFile(root + "/lookalikes/report.pdf.varnholt-partial", "x");

    const struct
    {
        QString path;
        bool removed;
    } cases[] = {
        {root + "/stale/" + name, true},
        {root + "/staleFolder/" + name, true},
        {root + "/locked/" + name, false},
        {root + "/link/" + name, false},
        {root + "/lookalikes/" + name.toLower(), false},
        {root + "/lookalikes/" + name + ".txt", false},
        {root + "/lookalikes/report.pdf.varnholt-partial", false},
        {root + "/missing/" + name, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(removeStalePartial(c.path), c.removed) << qPrintable(c.path);
        // The missing path is the one case where nothing is removed and yet nothing is there
        // afterwards.
        EXPECT_EQ(QFileInfo(c.path).exists() || QFileInfo(c.path).isSymLink(),
            !c.removed && !c.path.contains("/missing/"))
            << qPrintable(c.path);
    }
    ::close(held);
    // Closing the descriptor released the lock, so the same path that was refused above can now be
    // removed.
    EXPECT_TRUE(removeStalePartial(root + "/locked/" + name)) << "the writer is gone";
    EXPECT_EQ(readFile(root + "/Keep/precious.txt"), "keep");
    EXPECT_TRUE(QFileInfo::exists(root + "/Keep"));
}
