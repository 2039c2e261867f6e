#include "engine/SourceScanner.h"
#include "CardFixtures.h"
#include "TestSupport.h"
#include "platform/DownloadOrigin.h"
#include "platform/Failure.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace cardFixtures;

namespace {

class ScannedFolder : public ::testing::Test
{
protected:
    QString path(const QString& name) const { return m_folder.path() + u'/' + name; }
    QString write(const QString& name, const QByteArray& contents = "contents")
    {
        return writeFile(path(name), contents);
    }

    // Sets a user attribute; false when this file system refuses them.
    bool setAttribute(const QString& name, const char* attribute, const QByteArray& value)
    {
        if (::setxattr(QFile::encodeName(path(name)).constData(), attribute, value.constData(),
                size_t(value.size()), 0)
            == 0)
            return true;
        m_attributeError = errno;
        return false;
    }

    QString attributeSkipReason() const
    {
        return QStringLiteral("this file system refuses user attributes (%1)")
            .arg(QString::fromLocal8Bit(std::strerror(m_attributeError)));
    }

    QStringList scannedNames(bool groupRelatedFiles = false, Batching batching = Batching::off) const
    {
        return describe(SourceScanner::scan(m_folder.path(), groupRelatedFiles, batching, false).items);
    }

    QTemporaryDir m_folder;
    int m_attributeError = 0;
};

// Lets the file system's clock move on, so the next file arrives measurably later.
void letFileClockMove()
{
    EXPECT_TRUE(waitForFileClockTick());
}

} // namespace

TEST_F(ScannedFolder, SkipsHiddenNamesPartialDownloadsAndPartialCopies)
{
    for (const char* name : {"movie.mp4.crdownload", "setup.PART", "page.download", "book.opdownload",
             "video.Partial", ".hidden.pdf", ".6F1C.varnholt-partial", "plain.varnholt-partial",
             "notes.partial.txt", "report.pdf"})
        write(QString::fromLatin1(name));
    QStringList names = scannedNames();
    names.sort();
    EXPECT_EQ(names, (QStringList {"notes.partial.txt", "report.pdf"}));
}

// A partial copy nobody writes any more was left by a run that died; one whose writer holds its
// lock is in progress, and names that are not exactly ours are not ours.
TEST_F(ScannedFolder, RemovesPartialCopiesLeftByADeadRunAndNothingElse)
{
    const QString stale = write(".6F1C2A9E-5B7D-4E3A-9C1F-0D2B8A4E6C11.varnholt-partial", "half");
    const QString busy = write(".0D2B8A4E-6C11-4E3A-9C1F-6F1C2A9E5B7D.varnholt-partial", "being written");
    const QString lookalike = write(".6f1c2a9e-5b7d-4e3a-9c1f-0d2b8a4e6c11.varnholt-partial", "not ours");
    write("report.pdf");
    const int writer = ::open(QFile::encodeName(busy).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    EXPECT_EQ(scannedNames(), QStringList {"report.pdf"});
    ::close(writer);
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(busy));
    EXPECT_TRUE(QFile::exists(lookalike));
}

TEST_F(ScannedFolder, SkipsABrowsersEmptyPlaceholderOfADownloadInProgress)
{
    write("paper.pdf", "");
    write("paper.pdf.part", "half a paper");
    write("empty.txt", ""); // empty, but no download beside it
    write("draft.pdf", "finished");
    write("draft.pdf.part", "left over");
    QStringList names = scannedNames();
    names.sort();
    EXPECT_EQ(names, (QStringList {"draft.pdf", "empty.txt"}));
}

TEST_F(ScannedFolder, FillsEachCardFromOneLookAtTheEntry)
{
    const QString file = write("report.pdf", "twelve bytes");
    QDir().mkdir(path("Renders"));
    write("Renders/inside.png"); // never listed: subfolders are not entered
    ASSERT_EQ(::symlink(QFile::encodeName(path("Renders")).constData(),
                  QFile::encodeName(path("link")).constData()),
        0);

    const auto items = SourceScanner::scan(m_folder.path(), false, Batching::off, false).items;
    ASSERT_EQ(items.size(), 3);
    QHash<QString, FileItem> byName;
    for (const FileItem& item : items)
        byName.insert(item.name(), item);

    const FileItem& report = byName.value("report.pdf");
    EXPECT_EQ(report.url, file);
    EXPECT_EQ(report.kind, FileKind::document);
    EXPECT_EQ(report.size, 12);
    EXPECT_FALSE(report.isDirectory);
    EXPECT_EQ(report.originDomain, std::nullopt);
    EXPECT_EQ(report.duplicateOf, std::nullopt);
    EXPECT_TRUE(report.companions.isEmpty());
    EXPECT_FALSE(report.isBatch);
    struct statx status = {};
    ASSERT_EQ(::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_CTIME, &status), 0);
    EXPECT_EQ(report.addedDate->toMSecsSinceEpoch(),
        status.stx_ctime.tv_sec * 1000 + status.stx_ctime.tv_nsec / 1000000);

    const FileItem& renders = byName.value("Renders");
    EXPECT_TRUE(renders.isDirectory);
    EXPECT_EQ(renders.kind, FileKind::folder);
    EXPECT_EQ(renders.size, std::nullopt);

    // A link is a file of its own, whatever it points at.
    EXPECT_FALSE(byName.value("link").isDirectory);
    EXPECT_NE(byName.value("link").kind, FileKind::folder);
}

TEST_F(ScannedFolder, ArrivalIsWhenAFileCameIntoTheFolderNotWhenItWasLastModified)
{
    QTemporaryDir elsewhere;
    const QString earlier = writeFile(elsewhere.path() + "/earlier.pdf", "made first, moved in last");
    letFileClockMove();
    const QString old = write("old.pdf");
    const struct timespec times[2] = {{0, UTIME_OMIT}, {946'684'800, 0}}; // an old modification date
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(old).constData(), times, 0), 0);
    letFileClockMove();
    write("new.pdf");
    letFileClockMove();
    ASSERT_EQ(
        ::rename(QFile::encodeName(earlier).constData(), QFile::encodeName(path("earlier.pdf")).constData()),
        0);
    EXPECT_EQ(scannedNames(), (QStringList {"earlier.pdf", "new.pdf", "old.pdf"}));
}

TEST(SourceScanner, SortsNewestFirstUndatedLastAndKeepsTies)
{
    QList<FileItem> items = cards({{"undated-1", std::nullopt}, {"old", 0}, {"tie-1", 60},
        {"undated-2", std::nullopt}, {"new", 120}, {"tie-2", 60}});
    SourceScanner::sortNewestFirst(items);
    EXPECT_EQ(describe(items), (QStringList {"new", "tie-1", "tie-2", "old", "undated-1", "undated-2"}));
}

TEST_F(ScannedFolder, AnEmptyFolderGivesNoCards)
{
    EXPECT_EQ(
        SourceScanner::scan(m_folder.path(), true, Batching::sitting, false), SourceScanner::ScanResult {});
}

TEST_F(ScannedFolder, AFolderThatCannotBeListedThrowsItsError)
{
    write("file.txt");
    const std::pair<QString, const char*> cases[] = {
        {path("missing"), "Couldn't list the folder missing: No such file or directory."},
        {path("file.txt"), "Couldn't list the folder file.txt: Not a directory."},
    };
    for (const auto& [folder, message] : cases) {
        try {
            SourceScanner::scan(folder, true, Batching::sitting, false);
            ADD_FAILURE() << "no error for " << qPrintable(folder);
        } catch (const SystemError& error) {
            EXPECT_EQ(error.message(), QString::fromLatin1(message));
        }
    }
}

TEST_F(ScannedFolder, OriginDomainIsTheHostOfTheReferringPageElseOfTheFilesAddress)
{
    struct OriginCase
    {
        const char* what;
        QByteArray referrer; // empty: no attribute
        QByteArray origin;
        std::optional<QString> expected;
    };
    const QList<OriginCase> cases {
        {"the page wins, www. goes, case stays", "https://www.Example.com/page",
            "https://cdn.other.net/f.zip", "Example.com"},
        {"a page without a host gives way", "about:blank", "https://files.example.org/a.pdf",
            "files.example.org"},
        {"only the file's address", "", "http://downloads.example.net:8080/x.dmg", "downloads.example.net"},
        {"upper-case WWW. stays", "", "https://WWW.Shop.example/x", "WWW.Shop.example"},
        {"credentials, port, query and fragment never come along",
            "https://me:secret@host.example:8443/p?q=1#f", "", "host.example"},
        {"percent-encoding is kept as written", "", "https://ex%41mple.com/", "ex%41mple.com"},
        {"an address literal", "", "http://[2001:db8::1]:8080/file", "2001:db8::1"},
        {"a local file has no host", "", "file:///home/me/x.pdf", std::nullopt},
        {"not an address", "", "downloaded from the web", std::nullopt},
        {"a host with a space", "", "https://bad host.com/", std::nullopt},
        {"a trailing terminator is tolerated", "", QByteArray("https://nul.example/", 21), "nul.example"},
    };
    for (int index = 0; index < cases.size(); ++index) {
        const OriginCase& test = cases[index];
        const QString name = QStringLiteral("file%1.pdf").arg(index);
        write(name);
        if ((!test.referrer.isEmpty() && !setAttribute(name, "user.xdg.referrer.url", test.referrer))
            || (!test.origin.isEmpty() && !setAttribute(name, "user.xdg.origin.url", test.origin)))
            GTEST_SKIP() << qPrintable(attributeSkipReason());
        EXPECT_EQ(SourceScanner::originDomain(path(name)), test.expected) << test.what;
    }
    write("plain.pdf");
    EXPECT_EQ(SourceScanner::originDomain(path("plain.pdf")), std::nullopt);
    EXPECT_EQ(SourceScanner::originDomain(path("missing.pdf")), std::nullopt);
}

TEST_F(ScannedFolder, AnOriginAttributeAboveTheCapIsNotRead)
{
    const QByteArray big = "https://big.example/?" + QByteArray(int(downloadOrigin::attributeCap), 'x');
    const auto tryFolder = [&](const QString& folder) {
        const QString file = writeFile(folder + "/big.pdf");
        const QByteArray native = QFile::encodeName(file);
        if (::setxattr(native.constData(), "user.xdg.referrer.url", big.constData(), size_t(big.size()), 0)
                != 0
            || ::setxattr(native.constData(), "user.xdg.origin.url", "https://small.example/", 22, 0) != 0)
            return false;
        EXPECT_EQ(SourceScanner::originDomain(file), QStringLiteral("small.example"));
        return true;
    };
    // Many file systems can't hold so large a value; tmpfs can.
    QTemporaryDir memory(QStringLiteral("/dev/shm/varnholt-test-XXXXXX"));
    if (!tryFolder(m_folder.path()) && !(memory.isValid() && tryFolder(memory.path())))
        GTEST_SKIP() << "no file system here holds an attribute value above " << downloadOrigin::attributeCap
                     << " bytes";
}

// A Downloads folder after a few days of use. Arrival times can't be set on real files (the system
// sets them), so the folder is listed for real and the listing's times are then replaced.
TEST_F(ScannedFolder, ADownloadsFolderBecomesTheExpectedDeck)
{
    constexpr qint64 minute = 60;
    const QHash<QString, qint64> arrivals {
        {"Q3 Report.pdf", -1500 * minute},
        {"Q3 Report (1).pdf", -1490 * minute},
        {"fonts.zip", -3000 * minute},
        {"IMG_4101.JPG", -293 * minute},
        {"IMG_4102.JPG", -292 * minute},
        {"IMG_4103.JPG", -291 * minute},
        {"IMG_4104.JPG", -290 * minute},
        {"fonts", -110 * minute},
        {"logo.pdf", -102 * minute},
        {"logo.png", -101 * minute},
        {"logo.svg", -100 * minute},
        {"ticket.pdf", -30 * minute},
        {"invoice-march.pdf", -25 * minute},
    };
    for (auto it = arrivals.cbegin(); it != arrivals.cend(); ++it) {
        if (it.key() == u"fonts")
            QDir().mkdir(path(it.key()));
        else
            write(it.key(), it.key().startsWith(u"Q3") ? "quarterly figures" : it.key().toUtf8());
    }
    write("fonts/Inter.ttf");
    write("movie.mp4.crdownload");
    write(".directory");
    write("paper.pdf", "");
    write("paper.pdf.part", "half");
    if (!setAttribute("ticket.pdf", "user.xdg.referrer.url", "https://www.Airline.example/booking")
        || !setAttribute("ticket.pdf", "user.xdg.origin.url", "https://cdn.airline.example/t.pdf")
        || !setAttribute("invoice-march.pdf", "user.xdg.origin.url", "https://billing.example.com/inv?id=7"))
        GTEST_SKIP() << qPrintable(attributeSkipReason());

    QList<FolderEntry> entries = listFolder(m_folder.path());
    ASSERT_EQ(entries.size(), 16);
    for (FolderEntry& entry : entries) {
        if (arrivals.contains(entry.name().toString()))
            entry.arrivalDate = baseTime().addSecs(arrivals.value(entry.name().toString()));
    }
    const auto deck = [&](Batching batching, bool compareContents) {
        return SourceScanner::cards(entries, true, batching, compareContents);
    };

    // Before contents are compared, the copy is an ordinary file that arrived with its original.
    const SourceScanner::ScanResult fast = deck(Batching::sitting, false);
    EXPECT_TRUE(fast.needsContentPass);
    EXPECT_EQ(describe(fast.items),
        (QStringList {"[invoice-march.pdf; ticket.pdf]", "[logo.svg{logo.png,logo.pdf}; fonts{fonts.zip}]",
            "IMG_4104.JPG{IMG_4103.JPG,IMG_4102.JPG,IMG_4101.JPG}", "[Q3 Report (1).pdf; Q3 Report.pdf]"}));

    const SourceScanner::ScanResult sorted = deck(Batching::sitting, true);
    EXPECT_FALSE(sorted.needsContentPass);
    EXPECT_EQ(describe(sorted.items),
        (QStringList {"[invoice-march.pdf; ticket.pdf]", "[logo.svg{logo.png,logo.pdf}; fonts{fonts.zip}]",
            "IMG_4104.JPG{IMG_4103.JPG,IMG_4102.JPG,IMG_4101.JPG}", "Q3 Report (1).pdf=>Q3 Report.pdf",
            "Q3 Report.pdf"}));
    EXPECT_EQ(sorted.items[0].rankedDomains(), (QStringList {"Airline.example", "billing.example.com"}));
    EXPECT_TRUE(sorted.items[1].companions[1].isDirectory);
    EXPECT_EQ(sorted.items[3].duplicateOf, path("Q3 Report.pdf"));

    EXPECT_EQ(describe(deck(Batching::website, true).items),
        (QStringList {"invoice-march.pdf", "ticket.pdf", "[logo.svg{logo.png,logo.pdf}; fonts{fonts.zip}]",
            "IMG_4104.JPG{IMG_4103.JPG,IMG_4102.JPG,IMG_4101.JPG}", "Q3 Report (1).pdf=>Q3 Report.pdf",
            "Q3 Report.pdf"}));
    EXPECT_EQ(describe(SourceScanner::cards(entries, false, Batching::off, true).items),
        (QStringList {"invoice-march.pdf", "ticket.pdf", "logo.svg", "logo.png", "logo.pdf", "fonts",
            "IMG_4104.JPG", "IMG_4103.JPG", "IMG_4102.JPG", "IMG_4101.JPG",
            "Q3 Report (1).pdf=>Q3 Report.pdf", "Q3 Report.pdf", "fonts.zip"}));
}
