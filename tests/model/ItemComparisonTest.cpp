/*
 * Checks the comparison of two items and the digest of a file against real files, folders, links
 * and pipes in temporary directories. Comparisons answer true or false for items that can be read,
 * while a missing item has to throw. The digest is held against Qt's own SHA-256, and a pipe must
 * be refused rather than waited for.
 */
#include "model/ItemComparison.h"
#include "TestSupport.h"
#include "platform/Failure.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A small tree with a hidden file, a nested folder and a relative link.
void makeTree(const QString& root, const QStringList& order = {"a.txt", "b.txt"})
{
    // Creation order can affect the order in which a folder lists its entries, so callers can vary
    // it to show that the comparison doesn't depend on it.
    for (const QString& name : order)
        writeFile(root + "/" + name, name.toUtf8());
    writeFile(root + "/.hidden", "dot");
    writeFile(root + "/Deep/Deeper/c.bin", QByteArray(1000, 'c'));
    makeLink(root + "/Deep/link", "Deeper/c.bin");
}

} // namespace

TEST(ItemsMatch, ComparesTypeLinkTextNamesAndContents)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        // Creates both items at the two paths it is given. Their parent folder exists already, but
        // nothing lies at either path yet.
        std::function<void(const QString& a, const QString& b)> make;
        bool match;
    } cases[] = {
        {"empty files", [](auto a, auto b) { writeFile(a), writeFile(b); }, true},
        {"one byte differs", [](auto a, auto b) { writeFile(a, "abcd"), writeFile(b, "abXd"); }, false},
        {"sizes differ", [](auto a, auto b) { writeFile(a, "abc"), writeFile(b, "abcd"); }, false},
        {"file and folder", [](auto a, auto b) { writeFile(a), QDir().mkpath(b); }, false},
        {"link and its target", [](auto a, auto b) { writeFile(a, "x"), makeLink(b, "a"); }, false},
        {"dangling links, same text",
            [](auto a, auto b) { makeLink(a, "../nowhere"), makeLink(b, "../nowhere"); }, true},
        {"links, other text", [](auto a, auto b) { makeLink(a, "one"), makeLink(b, "two"); }, false},
        {"equal trees made in another order",
            [](auto a, auto b) {
                makeTree(a, {"a.txt", "b.txt"}), makeTree(b, {"b.txt", "a.txt"});
            },
            true},
        {"an extra hidden entry",
            [](auto a, auto b) { makeTree(a), makeTree(b), writeFile(b + "/.DS_Store"); }, false},
        {"a difference deep inside",
            [](auto a, auto b) {
                makeTree(a), makeTree(b);
                // Still 1000 bytes, with only the last one changed, so neither the size nor the
                // start of the file gives the difference away.
                writeFile(b + "/Deep/Deeper/c.bin", QByteArray(999, 'c') + 'd');
            },
            false},
        {"empty folders", [](auto a, auto b) { QDir().mkpath(a), QDir().mkpath(b); }, true},
        {"pipes", [](auto a, auto b) { makeFifo(a), makeFifo(b); }, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A numbered folder for each case, so the names a and b can be reused without meeting
        // leftovers of the case before.
        const QString folder = dir.path() + "/" + QString::number(++index);
        QDir().mkpath(folder);
        c.make(folder + "/a", folder + "/b");
        EXPECT_EQ(itemsMatch(folder + "/a", folder + "/b"), c.match) << c.name;
    }
    makeFifo(dir.path() + "/fifo");
    EXPECT_FALSE(itemsMatch(dir.path() + "/fifo", dir.path() + "/fifo"))
        << "a pipe doesn't even match itself";
}

TEST(ItemsMatch, NamesThatAreNotUtf8StillCompare)
{
    QTemporaryDir dir;
    for (const char* side : {"/a", "/b"}) {
        QDir().mkpath(dir.path() + side);
        // The byte e9 is é in Latin-1 but invalid here as UTF-8. A QString couldn't carry it back
        // to the same file name, so the path stays bytes and the file is made with plain system
        // calls.
        const QByteArray path = QFile::encodeName(dir.path() + side) + "/caf\xe9.txt";
        const int descriptor = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(descriptor, 0);
        ASSERT_EQ(::write(descriptor, "latin-1", 7), 7);
        ::close(descriptor);
    }
    EXPECT_TRUE(itemsMatch(dir.path() + "/a", dir.path() + "/b"));
    for (const char* side : {"/a", "/b"})
        ::unlink((QFile::encodeName(dir.path() + side) + "/caf\xe9.txt").constData()); // beyond QDir's reach
}

TEST(ItemsMatch, AMissingItemIsAnErrorNotAMismatch)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/here.txt");
    EXPECT_THROW(itemsMatch(dir.path() + "/here.txt", dir.path() + "/gone.txt"), SystemError);
    // The missing item comes first here and second above, so neither side may be taken for a mere
    // mismatch.
    EXPECT_THROW(filesMatch(dir.path() + "/gone.txt", dir.path() + "/here.txt"), SystemError);
    try {
        fileDigest(dir.path() + "/gone.txt");
        FAIL() << "no error";
    } catch (const SystemError& error) {
        EXPECT_EQ(error.message(), "Couldn't read gone.txt: No such file or directory.");
    }
}

TEST(FileDigest, IsTheSha256OfTheWholeFileHoweverManyReadsItTakes)
{
    QTemporaryDir dir;
    QByteArray contents;
    // Appends 0, 7919, 15838 and so on as text until there are at least 9 MiB and 3 bytes, so
    // blocks read twice, skipped or swapped would change the digest. From index 271182 the product
    // exceeds a 32-bit int, hence qint64.
    for (int index = 0; contents.size() < 9 * 1024 * 1024 + 3; ++index)
        contents += QByteArray::number(qint64(index) * 7919);
    writeFile(dir.path() + "/big.bin", contents);
    EXPECT_EQ(
        fileDigest(dir.path() + "/big.bin"), QCryptographicHash::hash(contents, QCryptographicHash::Sha256));

    // An empty file is no error: it has the digest of zero bytes.
    writeFile(dir.path() + "/empty");
    EXPECT_EQ(fileDigest(dir.path() + "/empty").toHex(),
        "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

TEST(FileDigest, RefusesAPipeInsteadOfWaitingForAWriter)
{
    QTemporaryDir dir;
    makeFifo(dir.path() + "/pipe");
    // A blocking open of a pipe for reading waits until someone opens it for writing. Nobody does
    // here, so such an open would hang the test instead of failing it.
    EXPECT_THROW(fileDigest(dir.path() + "/pipe"), SystemError);
}
