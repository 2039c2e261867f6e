/*
 * Checks which files are taken for copies of another, first by name alone and then in scans of a
 * temporary folder. A test writes files, asks scan(false) whether a comparison is still due, lets
 * scan(true) compare the contents, and reads the marked cards as text. The order of these calls
 * matters: the verdicts of a content pass carry over to later fast passes until one of the files
 * changes.
 */
#include "CardFixtures.h"
#include "TestSupport.h"
#include "engine/SourceScanner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace cardFixtures;

TEST(Duplicates, BaseNamesOfCopyNames)
{
    // Each name stands beside the original's name it leads to, or nullptr when it is no copy's
    // name. One mark is taken off at a time, so "a (1) (1).txt" leads to "a (1).txt" and not to
    // "a.txt".
    const std::pair<const char*, const char*> cases[] = {
        {"photo (1).jpg", "photo.jpg"},
        {"report copy.pdf", "report.pdf"},
        {"report copy 2.pdf", "report.pdf"},
        {"report-1.pdf", "report.pdf"},
        {"notes (2).TXT", "notes.TXT"},
        {"Drawing copy", "Drawing"},
        {"a (1) (1).txt", "a (1).txt"},
        {"data.tar (1).gz", "data.tar.gz"},
        {"scan (12).pdf", "scan.pdf"},
        {"report-12.pdf", nullptr}, // one digit only
        {"report_1.pdf", nullptr},
        {"Report Copy.pdf", nullptr},
        {"report copy2.pdf", nullptr},
        {"photo(1).jpg", nullptr},
        {"photo ().jpg", nullptr},
        {"photo (1) .jpg", nullptr},
        {" (1).txt", nullptr}, // nothing left of the original's name
        {" copy.txt", nullptr},
        {"-1.txt", nullptr},
        {"plain.pdf", nullptr},
    };
    for (const auto& [name, base] : cases) {
        const std::optional<QString> expected = base ? std::optional(QString::fromUtf8(base)) : std::nullopt;
        EXPECT_EQ(SourceScanner::duplicateBaseName(QString::fromUtf8(name)), expected) << name;
    }
}

namespace {

class DuplicatesInFolder : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_folder.path() + u'/' + name; }
    QString write(const QString& name, const QByteArray& contents) { return writeFile(path(name), contents); }

    SourceScanner::ScanResult scan(bool compareContents) const
    {
        // Batching stays off because marked() looks at the top cards of the result and not at
        // their companions.
        return SourceScanner::scan(m_folder.path(), false, Batching::off, compareContents);
    }

    // The marked cards, as "copy=>original", in name order.
    static QStringList marked(const SourceScanner::ScanResult& result)
    {
        QStringList names;
        for (const FileItem& item : result.items) {
            if (item.duplicateOf)
                names.append(describe(item));
        }
        // Sorted so that the expected lists don't depend on the order in which the scan returns
        // its cards.
        names.sort();
        return names;
    }

    QTemporaryDir m_folder;
};

void setModificationTime(const QString& path, qint64 seconds)
{
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time. Its nanoseconds are zero, so two files given the same seconds get exactly
    // the same time.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

} // namespace

TEST_F(DuplicatesInFolder, ContentPassDecidesAndLaterFastPassesReuseTheVerdict)
{
    write("photo.jpg", "same pixels");
    write("photo (1).jpg", "same pixels");
    write("chart.png", "one chart");
    write("chart copy.png", "two chart"); // same size, other contents

    const auto fast = scan(false);
    EXPECT_TRUE(fast.needsContentPass);
    EXPECT_EQ(marked(fast), QStringList());

    const auto content = scan(true);
    EXPECT_FALSE(content.needsContentPass);
    EXPECT_EQ(marked(content), QStringList {"photo (1).jpg=>photo.jpg"});

    const auto again = scan(false);
    // No comparison is due although the chart pair was found to differ: a negative verdict is kept
    // just like a positive one.
    EXPECT_FALSE(again.needsContentPass);
    EXPECT_EQ(again.items, content.items);
}

TEST_F(DuplicatesInFolder, OnlyCopiesOfAnOriginalOfTheSameSizeAreCompared)
{
    write("report.pdf", "the report");
    write("report copy.pdf", "the report");
    write("report copy 2.pdf", "the report");
    write("report-1.pdf", "the report");
    write("report-12.pdf", "the report");
    write("report_1.pdf", "the report");
    write("Report Copy.pdf", "the report");
    write("a.txt", "a");
    write("a (1).txt", "a");
    write("a (1) (1).txt", "a");
    write("empty.txt", "");
    write("empty (1).txt", "");
    // The names fit but the sizes differ, which settles the pair without reading it. The two empty
    // files above have equal sizes and do count as copies.
    write("longer (1).txt", "longer than the original");
    write("longer.txt", "short");
    write("orphan (1).pdf", "no original");
    QDir().mkdir(path("folder.pdf"));
    write("folder (1).pdf", "a file beside a folder of the original's name");

    EXPECT_EQ(marked(scan(true)),
        (QStringList {"a (1) (1).txt=>a (1).txt", "a (1).txt=>a.txt", "empty (1).txt=>empty.txt",
            "report copy 2.pdf=>report.pdf", "report copy.pdf=>report.pdf", "report-1.pdf=>report.pdf"}));
    EXPECT_FALSE(scan(false).needsContentPass);
}

TEST_F(DuplicatesInFolder, FilesAboveOneGibibyteAreNeverCompared)
{
    const auto sparse = [&](const QString& name, qint64 size) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Resizing gives the file its length without writing the data, so a file above the limit
        // is quick to make. Both files get the same size, so the limit alone keeps them from being
        // compared.
        ASSERT_TRUE(file.resize(size));
    };
    sparse("disk.img", SourceScanner::largestComparedSize + 1);
    sparse("disk (1).img", SourceScanner::largestComparedSize + 1);
    EXPECT_FALSE(scan(false).needsContentPass);
    EXPECT_EQ(marked(scan(true)), QStringList());

    // Exactly the limit is still compared (only the fast pass runs here: it would hash 2 GiB).
    sparse("disk.img", SourceScanner::largestComparedSize);
    sparse("disk (1).img", SourceScanner::largestComparedSize);
    EXPECT_TRUE(scan(false).needsContentPass);
}

TEST_F(DuplicatesInFolder, AChangedFileIsComparedAgain)
{
    const QString original = write("song.mp3", "la la la");
    write("song (1).mp3", "la la la");
    // A fixed time in the past makes sure that the edit below gets a different one, and lets the
    // replacement further down be given the same one again.
    setModificationTime(original, 1'600'000'000);
    ASSERT_EQ(marked(scan(true)), QStringList {"song (1).mp3=>song.mp3"});

    // An edit that keeps the size gets a new modification time.
    write("song.mp3", "do re mi");
    // Both texts are 8 bytes long, so the size can't show the edit; the modification time has to.
    EXPECT_TRUE(scan(false).needsContentPass);
    EXPECT_EQ(marked(scan(true)), QStringList());

    // An editor's save replaces the file: same size, same modification time, another inode.
    const QString replacement = write(".song.mp3.new", "la la la");
    // The replacement has the size, time and contents the original had at the first verdict. Both
    // files exist at once before the rename, so their inodes differ, and that is what tells the
    // new file from the first one.
    setModificationTime(replacement, 1'600'000'000);
    ASSERT_EQ(
        ::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(original).constData()), 0);
    EXPECT_TRUE(scan(false).needsContentPass);
    EXPECT_EQ(marked(scan(true)), QStringList {"song (1).mp3=>song.mp3"});
}

TEST_F(DuplicatesInFolder, PipesAreNeverRead)
{
    // Opening a pipe to read waits for a writer, and there is none here. The two names fit the
    // copy rule, so the names alone wouldn't keep the pipes from being compared.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe")).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe (1)")).constData(), 0600), 0);
    const auto result = scan(true); // would block forever if it opened a pipe
    EXPECT_FALSE(result.needsContentPass);
    EXPECT_EQ(marked(result), QStringList());
}

TEST_F(DuplicatesInFolder, ConcurrentScansAgree)
{
    for (int index = 0; index < 40; ++index) {
        const QByteArray contents = QByteArray::number(index).repeated(100);
        write(QStringLiteral("file%1.bin").arg(index), contents);
        // Odd numbers get a true copy, even ones a file that is longer by one byte: 3 gives 100
        // bytes twice, 4 gives 100 and 101. That makes 20 copies among the 40 pairs.
        write(QStringLiteral("file%1 (1).bin").arg(index), index % 2 ? contents : contents.toUpper() + "x");
    }
    // Sized before the threads start, so that no element moves while a thread writes to it. Each
    // thread fills its own element, and the results are read after all have been joined.
    std::vector<SourceScanner::ScanResult> results(6);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back([&] { result = scan(true); });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(marked(results[0]).size(), 20);
    for (const auto& result : results)
        EXPECT_EQ(marked(result), marked(results[0]));
}
