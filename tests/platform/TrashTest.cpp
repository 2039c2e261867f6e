/*
 * Moves real files to the trash and checks where they land, what their .trashinfo records and what
 * was already there. The fixture points XDG_DATA_HOME into a temporary folder, so the home trash
 * starts out absent and stays apart from the user's own. The path that moveItemToTrash returns is
 * the handle for the later steps: trashInfoPath finds its record and forgetTrashedItem drops that
 * record. The last test mounts a second volume, which needs root, and is skipped otherwise.
 */
#include "platform/Trash.h"
#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct stat statusOf(const QString& path)
{
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

QByteArray encodedPath(const QString& path)
{
    // Slashes stay as they are while other reserved bytes are escaped: a space becomes %20 and #
    // becomes %23.
    return QFile::encodeName(path).toPercentEncoding("/");
}

} // namespace

// Each test has its own data folder (not made yet) and its files beside it, on the same volume.
class Trash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(path("data/share")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", m_savedDataHome); }

    QString path(const QString& relative) const
    {
        // Links in the temporary folder's own path are resolved, because the tests compare paths
        // as plain strings.
        return QFileInfo(m_dir.path()).canonicalFilePath() + '/' + relative;
    }

    QTemporaryDir m_dir;
    QByteArray m_savedDataHome;
};

TEST_F(Trash, CreatesTheTrashAndRecordsWhereTheItemCameFrom)
{
    // The space, #, brackets and ü are kept in the trashed file's name but must be escaped in its
    // Path line.
    const QString item = writeFile(path("Downloads/Q3 report #1 (ü).pdf"), "pdf");
    const QString trashed = moveItemToTrash(item);

    EXPECT_EQ(homeTrashFolder(), path("data/share/Trash"));
    EXPECT_EQ(trashed, path("data/share/Trash/files/Q3 report #1 (ü).pdf"));
    EXPECT_EQ(readFile(trashed), "pdf");
    EXPECT_FALSE(QFileInfo::exists(item));

    const QList<QByteArray> lines = readFile(trashInfoPath(trashed)).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0], "[Trash Info]");
    EXPECT_EQ(lines[1], "Path=" + encodedPath(item));
    EXPECT_TRUE(QRegularExpression("^DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$")
                    .match(QString::fromLatin1(lines[2]))
                    .hasMatch())
        << lines[2].constData();

    forgetTrashedItem(trashed);
    EXPECT_FALSE(QFileInfo::exists(trashInfoPath(trashed)));
    EXPECT_TRUE(QFileInfo::exists(trashed)) << "forgetting touches only the .trashinfo";
}

TEST_F(Trash, NamesThatClashGetANewNameAndNothingIsReplaced)
{
    // The number goes before the whole extension, so .tar.gz stays together, while the leading dot
    // of .env starts no extension.
    const struct
    {
        const char* name;
        const char* second;
    } cases[] = {
        {"report.pdf", "report 2.pdf"},
        {"archive.tar.gz", "archive 2.tar.gz"},
        {"Makefile", "Makefile 2"},
        {".env", ".env 2"},
    };
    for (const auto& c : cases) {
        const QString first = moveItemToTrash(writeFile(path("One/") + c.name, "one"));
        const QString second = moveItemToTrash(writeFile(path("Two/") + c.name, "two"));
        EXPECT_EQ(first, path("data/share/Trash/files/") + c.name);
        EXPECT_EQ(second, path("data/share/Trash/files/") + c.second);
        EXPECT_EQ(readFile(first), "one");
        EXPECT_EQ(readFile(second), "two");
        EXPECT_TRUE(QFileInfo::exists(trashInfoPath(second)));
    }
    EXPECT_EQ(moveItemToTrash(writeFile(path("Three/report.pdf"), "three")),
        path("data/share/Trash/files/report 3.pdf"));

    // What another program left half-done is skipped, never replaced.
    writeFile(path("data/share/Trash/files/notes.txt"), "orphan");
    // A record without an item is enough to make the name taken, just as an item without a record
    // is.
    writeFile(path("data/share/Trash/info/draft.txt.trashinfo"), "stray");
    EXPECT_EQ(moveItemToTrash(writeFile(path("One/notes.txt"))), path("data/share/Trash/files/notes 2.txt"));
    EXPECT_EQ(moveItemToTrash(writeFile(path("One/draft.txt"))), path("data/share/Trash/files/draft 2.txt"));
    EXPECT_EQ(readFile(path("data/share/Trash/files/notes.txt")), "orphan");
    EXPECT_EQ(readFile(path("data/share/Trash/info/draft.txt.trashinfo")), "stray");
    // A record left here would give the orphan an origin that belongs to the file from One.
    EXPECT_FALSE(QFileInfo::exists(path("data/share/Trash/info/notes.txt.trashinfo")));
}

TEST_F(Trash, ALongNameIsShortenedToLeaveRoomForItsTrashInfo)
{
    // The name has 247 + 4 = 251 bytes, which fits in 255, but .trashinfo adds 10 and makes 261.
    // The second folder repeats the name, so the number that tells the two apart has to fit as
    // well.
    const QString name = QString(247, u'a') + ".txt";
    for (const char* folder : {"One/", "Two/"}) {
        const QString trashed = moveItemToTrash(writeFile(path(folder) + name, folder));
        EXPECT_EQ(readFile(trashed), folder);
        EXPECT_TRUE(trashed.endsWith(".txt"));
        EXPECT_LE(QFile::encodeName(QFileInfo(trashInfoPath(trashed)).fileName()).size(), 255);
        EXPECT_TRUE(QFileInfo::exists(trashInfoPath(trashed)));
    }
}

TEST_F(Trash, AnItemOnAnotherVolumeGoesToThatVolumesOwnTrash)
{
    const QString mountPoint = path("volume");
    QDir().mkpath(mountPoint);
    if (::mount("varnholt-test", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=4m") != 0)
        GTEST_SKIP() << "mounting a second volume needs root: " << std::strerror(errno);
    // The destructor unmounts even when an ASSERT leaves the test early, and runs before the
    // fixture removes the temporary folder around the mount point.
    const struct Unmount
    {
        QByteArray point;
        ~Unmount() { ::umount2(point.constData(), MNT_DETACH); }
    } unmount {QFile::encodeName(mountPoint)};
    // On a single device the expectations below would say nothing about a second volume.
    ASSERT_NE(statusOf(mountPoint).st_dev, statusOf(path("")).st_dev);
    const QString uid = QString::number(::getuid());

    const QString own = moveItemToTrash(writeFile(mountPoint + "/Photos/a.jpg", "a"));
    EXPECT_EQ(own, mountPoint + "/.Trash-" + uid + "/files/a.jpg");
    EXPECT_EQ(readFile(trashInfoPath(own)).split('\n').value(1), "Path=Photos/a.jpg")
        << "relative to the volume";
    EXPECT_FALSE(QFileInfo::exists(homeTrashFolder()));

    // A shared Trash made by an administrator counts only with its sticky bit.
    QDir().mkpath(mountPoint + "/.Trash");
    ::chmod(QFile::encodeName(mountPoint + "/.Trash").constData(), 01777);
    // The leading 1 in 01777 is the sticky bit. With 0777 the same folder is passed over and c.jpg
    // goes to .Trash-uid, like a.jpg.
    EXPECT_EQ(moveItemToTrash(writeFile(mountPoint + "/Photos/b.jpg")),
        mountPoint + "/.Trash/" + uid + "/files/b.jpg");
    ::chmod(QFile::encodeName(mountPoint + "/.Trash").constData(), 0777);
    EXPECT_EQ(moveItemToTrash(writeFile(mountPoint + "/Photos/c.jpg")),
        mountPoint + "/.Trash-" + uid + "/files/c.jpg");
}
