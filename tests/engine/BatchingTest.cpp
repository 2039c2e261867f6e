/*
 * Checks how arrivals close in time are folded into batch cards, and how the batching mode is
 * written as text and read back. The folding tests build items from short specs, run them through
 * SourceScanner::batch and mostly compare the text from describe: square brackets hold a batch,
 * braces a group's companions, and an arrow points from a duplicate to its original. Input runs
 * from newest to oldest, and a batch stands where its newest member stood.
 */
#include "engine/Batching.h"
#include "CardFixtures.h"

#include <gtest/gtest.h>

using namespace cardFixtures;

TEST(Batching, RawValuesRoundTripAndNothingElseParses)
{
    EXPECT_EQ(batching::all(), (QList<Batching> {Batching::sitting, Batching::website, Batching::off}));
    for (const Batching value : batching::all())
        EXPECT_EQ(batching::fromString(batching::rawValue(value)), value);
    // Pins the text itself, since a round trip would still pass if both directions changed
    // together.
    EXPECT_EQ(batching::rawValue(Batching::website), QStringLiteral("website"));
    // Matching is exact: a capital letter, an empty string or a trailing space gives nullopt, not
    // a default mode.
    for (const char* other : {"Sitting", "", "none", "sitting "})
        EXPECT_EQ(batching::fromString(QString::fromLatin1(other)), std::nullopt) << other;
}

namespace {


struct BatchCase
{
    const char* what;
    Batching mode;
    QList<CardSpec> cards; // newest first, as the scan hands them on
    QStringList expected;
};

} // namespace

// The window is 1200 seconds, inclusive, and is measured from one arrival to the next, not across
// the whole batch: in the chain, e.pdf and a.pdf are an hour apart yet share a batch because every
// step is 15 minutes. In website mode a card from another domain in between does not break the
// run, so a2.pdf and a1.pdf still join around b.pdf.
TEST(Batching, FoldsArrivalsWithinTheWindow)
{
    const QList<BatchCase> cases {
        {"an hour of arrivals with a half-hour gap", Batching::sitting,
            {{"d.pdf", 60 * minute}, {"c.pdf", 30 * minute}, {"b.pdf", 15 * minute}, {"a.pdf", 0}},
            {"d.pdf", "[c.pdf; b.pdf; a.pdf]"}},
        {"exactly the window apart", Batching::sitting, {{"b.pdf", 1200}, {"a.pdf", 0}}, {"[b.pdf; a.pdf]"}},
        {"one second more than the window", Batching::sitting, {{"b.pdf", 1201}, {"a.pdf", 0}},
            {"b.pdf", "a.pdf"}},
        {"a chain of arrivals each 15 minutes after the last", Batching::sitting,
            {{"e.pdf", 60 * minute}, {"d.pdf", 45 * minute}, {"c.pdf", 30 * minute}, {"b.pdf", 15 * minute},
                {"a.pdf", 0}},
            {"[e.pdf; d.pdf; c.pdf; b.pdf; a.pdf]"}},
        {"a lone card stays plain", Batching::sitting, {{"a.pdf", 0}}, {"a.pdf"}},
        {"undated cards keep their place", Batching::sitting,
            {{"b.pdf", 10 * minute}, {"undated.pdf", std::nullopt}, {"a.pdf", 0}},
            {"[b.pdf; a.pdf]", "undated.pdf"}},
        {"per website, interleaved", Batching::website,
            {{"a2.pdf", 30 * minute, "a.com"}, {"b.pdf", 25 * minute, "b.com"},
                {"a1.pdf", 20 * minute, "a.com"}},
            {"[a2.pdf; a1.pdf]", "b.pdf"}},
        {"domains differing in case are different sites", Batching::website,
            {{"x.pdf", 2 * minute, "Example.com"}, {"y.pdf", minute, "example.com"}}, {"x.pdf", "y.pdf"}},
        {"cards without a domain batch with each other only", Batching::website,
            {{"n2.pdf", 3 * minute}, {"d.pdf", 2 * minute, "a.com"}, {"n1.pdf", minute}},
            {"[n2.pdf; n1.pdf]", "d.pdf"}},
        {"off leaves everything as it came", Batching::off, {{"b.pdf", 60}, {"a.pdf", 0}},
            {"b.pdf", "a.pdf"}},
    };
    for (const BatchCase& test : cases)
        EXPECT_EQ(describe(SourceScanner::batch(cards(test.cards), test.mode)), test.expected) << test.what;
}

TEST(Batching, BatchIsACopyOfItsNewestMemberHoldingAllMembers)
{
    const QList<FileItem> items = cards({{"b.pdf", 60}, {"a.pdf", 0}});
    const QList<FileItem> result = SourceScanner::batch(items, Batching::sitting);
    ASSERT_EQ(result.size(), 1);
    EXPECT_TRUE(result[0].isBatch);
    EXPECT_EQ(result[0].url, items[0].url);
    EXPECT_EQ(result[0].addedDate, items[0].addedDate);
    // The newest member is in the list too, so companions holds the complete input in its order,
    // not just the older cards.
    EXPECT_EQ(result[0].companions, items);
}

// The duplicate, dated between the other two, neither joins the batch nor splits it, and comes
// after it in the result. Measured from its head alone, the group would be 21 minutes older than
// new.pdf and miss the window.
TEST(Batching, DuplicatesStayOutsideAndGroupsJoinWithTheirLatestDate)
{
    // The group's head arrived at 10:09 and its companion at 10:11: the card arriving at 10:30
    // is 19 minutes after the group's latest file, so they share a batch.
    FileItem group
        = *FileItem::group(cards({{"site", 9 * minute, std::nullopt, true}, {"site.zip", 11 * minute}}));
    FileItem duplicate = card({"x (1).pdf", 20 * minute});
    duplicate.duplicateOf = QStringLiteral("/home/me/Downloads/x.pdf");
    const QList<FileItem> items {card({"new.pdf", 30 * minute}), duplicate, group};

    const QList<FileItem> result = SourceScanner::batch(items, Batching::sitting);
    EXPECT_EQ(describe(result), (QStringList {"[new.pdf; site{site.zip}]", "x (1).pdf=>x.pdf"}));
    // Index 0 is new.pdf; the group is kept whole as one member, with its own companion still
    // inside it.
    EXPECT_EQ(result[0].companions[1], group);
}
