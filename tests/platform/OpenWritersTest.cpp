#include "platform/OpenWriters.h"
#include "TestSupport.h"
#include "WritingProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

DeviceInode fileAt(const QString& path)
{
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// Both ways of asking, which must agree: the kernel's lease and the pass over /proc.
bool bothSayOpen(const QString& path, const DeviceInode& file)
{
    const bool asked = isOpenForWriting(path, file);
    EXPECT_EQ(asked, filesOpenForWriting({file}).contains(file)) << "the two ways disagree";
    return asked;
}

} // namespace

TEST(OpenWriters, AFileIsOpenForWritingWhileSomeDescriptorCanWriteIt)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.path() + "/capture.log", "line 1\n");
    const DeviceInode file = fileAt(path);
    EXPECT_FALSE(bothSayOpen(path, file));

    const struct
    {
        const char* name;
        int flags;
        bool writing;
    } opens[] = {
        {"read only", O_RDONLY, false},
        {"write only", O_WRONLY | O_APPEND, true},
        {"read and write", O_RDWR, true},
    };
    for (const auto& open : opens) {
        const int descriptor = ::open(QFile::encodeName(path).constData(), open.flags | O_CLOEXEC);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(bothSayOpen(path, file), open.writing) << open.name;
        ::close(descriptor);
    }

    // Another program's, and no lease is left behind by asking: a writer opens the file at once.
    {
        WritingProcess writer(path, WritingProcess::Pace::quiet);
        ASSERT_TRUE(writer.opened());
        EXPECT_TRUE(bothSayOpen(path, file));
    }
    EXPECT_FALSE(bothSayOpen(path, file));
    WritingProcess writer(path, WritingProcess::Pace::quiet);
    ASSERT_TRUE(writer.opened());

    // Under its old name now another file: the writer of the file asked about is still found.
    ASSERT_TRUE(QFile::rename(path, path + ".old"));
    writeFile(path, "another");
    EXPECT_TRUE(isOpenForWriting(path, file));
    EXPECT_FALSE(isOpenForWriting(path, fileAt(path)));
}
