/*
 * Checks how file cards are combined, reduced and summed up, on items built in memory from made-up
 * /src paths. A group is a head with companions and a batch holds several cards; members()
 * flattens either into single files, which most checks then compare by name. The tests go from
 * building such cards, through keeping() part of them, to the domains, sizes and dates worked out
 * over all members, and end with equality.
 */
#include "model/FileItem.h"

#include <gtest/gtest.h>

namespace {

// Builds an item without touching the disk: the kind follows from the name alone, and a size or
// domain left out stays unknown.
FileItem file(const QString& name, std::optional<qint64> size = std::nullopt,
    std::optional<QString> domain = std::nullopt)
{
    FileItem item;
    item.url = "/src/" + name;
    item.kind = fileKind::classify(item.url, false);
    item.size = size;
    item.originDomain = domain;
    return item;
}

// Returns the names, not the paths, in the order given.
QStringList urls(const QList<FileItem>& items)
{
    QStringList result;
    for (const FileItem& item : items)
        result.append(item.name());
    return result;
}

} // namespace

TEST(FileItem, MembersAndTitlesOfEachShape)
{
    const FileItem single = file("a.png");
    EXPECT_EQ(urls(single.members()), QStringList {"a.png"});
    EXPECT_TRUE(single.members().first().companions.isEmpty());
    EXPECT_EQ(single.title(), "a.png");

    // The title counts the files besides the head: three files give "+ 2".
    const FileItem group = *FileItem::group({file("shot.png"), file("shot.jpg"), file("shot.webp")});
    EXPECT_EQ(group.title(), "shot.png + 2");
    EXPECT_EQ(urls(group.members()), (QStringList {"shot.png", "shot.jpg", "shot.webp"}));

    const FileItem pair = *FileItem::group({file("x.zip"), file("x")});
    // The pair counts with both of its files, so 2 + 1 + 1 gives "4 files", while the batch's own
    // url is that of its first card.
    const FileItem batch = *FileItem::batch({pair, file("b.pdf"), file("c.pdf")});
    EXPECT_TRUE(batch.isBatch);
    EXPECT_EQ(batch.url, pair.url);
    EXPECT_EQ(batch.title(), "4 files");
    EXPECT_EQ(urls(batch.members()), (QStringList {"x.zip", "x", "b.pdf", "c.pdf"}));
}

TEST(FileItem, GroupAndBatchOfFewItems)
{
    EXPECT_EQ(FileItem::group({}), std::nullopt);
    EXPECT_EQ(FileItem::batch({}), std::nullopt);
    FileItem lone = file("a.png");
    lone.isBatch = true;
    EXPECT_EQ(FileItem::batch({lone}), lone); // unchanged, flag as it was

    // The head's own companions are dropped; the rest follow in order.
    FileItem head = *FileItem::group({file("a"), file("stale")});
    EXPECT_EQ(urls(FileItem::group({head, file("b")})->companions), QStringList {"b"});
}

TEST(FileItem, KeepingReducesCards)
{
    const FileItem group = *FileItem::group({file("a.png"), file("b.png"), file("c.png")});
    // Keeping nothing leaves no card at all, rather than an empty one.
    EXPECT_EQ(group.keeping({}), std::nullopt);

    const FileItem second = *group.keeping({"/src/b.png"});
    EXPECT_EQ(second, file("b.png")); // the second file's own card, no companions

    const FileItem withoutHead = *group.keeping({"/src/b.png", "/src/c.png"});
    EXPECT_EQ(withoutHead.url, "/src/b.png");
    EXPECT_EQ(urls(withoutHead.companions), QStringList {"c.png"});

    const FileItem batch = *FileItem::batch({file("x.pdf"), file("y.pdf"), file("z.pdf")});
    EXPECT_EQ(batch.keeping({"/src/y.pdf"}), file("y.pdf")); // a member, not a batch of one
    const FileItem two = *batch.keeping({"/src/x.pdf", "/src/z.pdf"});
    EXPECT_TRUE(two.isBatch);
    EXPECT_EQ(urls(two.members()), (QStringList {"x.pdf", "z.pdf"}));

    // Reduction reaches into a group within a batch: a.png and b.png go, and c.png remains as a
    // card of its own beside y.pdf.
    const FileItem nested = *FileItem::batch({group, file("y.pdf")});
    const FileItem reduced = *nested.keeping({"/src/c.png", "/src/y.pdf"});
    EXPECT_EQ(urls(reduced.members()), (QStringList {"c.png", "y.pdf"}));
}

TEST(FileItem, DomainsSizesAndDates)
{
    // a.com and b.com each come twice and c.com once. The tie goes to a.com although b.com was
    // listed first, and the file without a domain adds nothing. The known sizes, 10 and 5, make
    // 15; unknown ones are passed over.
    const FileItem batch
        = *FileItem::batch({file("1", 10, "b.com"), file("2", std::nullopt, "a.com"), file("3", 5, "b.com"),
            file("4", std::nullopt, "a.com"), file("5", std::nullopt, "c.com"), file("6")});
    EXPECT_EQ(batch.rankedDomains(), (QStringList {"a.com", "b.com", "c.com"}));
    EXPECT_EQ(batch.totalSize(), 15);
    EXPECT_EQ(batch.dateRange(), std::nullopt);
    EXPECT_TRUE(file("x").rankedDomains().isEmpty());

    FileItem folder = file("Folder");
    folder.isDirectory = true;
    EXPECT_EQ(folder.totalSize(), std::nullopt);

    FileItem early = file("e");
    early.addedDate = QDateTime::fromSecsSinceEpoch(100);
    FileItem late = file("l");
    late.addedDate = QDateTime::fromSecsSinceEpoch(200);
    // The later file comes first and an undated one lies between, so the range can't simply be the
    // first and last item.
    const auto range = FileItem::group({late, file("none"), early})->dateRange();
    ASSERT_TRUE(range);
    EXPECT_EQ(range->first, *early.addedDate);
    EXPECT_EQ(range->second, *late.addedDate);
    EXPECT_EQ(early.dateRange(), std::pair(*early.addedDate, *early.addedDate));
}

TEST(FileItem, EqualityCoversEveryField)
{
    FileItem a = file("a.png", 10);
    FileItem b = a;
    EXPECT_EQ(a, b);
    // One field is enough to make items unequal, while the id stays the same.
    b.duplicateOf = "/src/other.png";
    EXPECT_NE(a, b);
    EXPECT_EQ(a.id(), b.id());
}
