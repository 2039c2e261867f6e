/*
 * Pins the numbers behind the card views: how deep a pile looks, how cards tilt and lean, how
 * grids, rows and contact sheets are divided, and which target a drag is over. The functions take
 * plain values and return plain results, so no window is needed, and the files are made up from a
 * path alone. Most tests walk a table that keeps the expected result beside each input.
 */
#include "cards/CardGeometry.h"
#include "TestSupport.h"
#include "model/StoredForm.h"

#include <gtest/gtest.h>

using namespace cards;

namespace {

FileItem file(const QString& name)
{
    FileItem item;
    item.url = "/home/me/Downloads/" + name;
    return item;
}

QStringList names(const QList<FileItem>& files)
{
    QStringList result;
    for (const FileItem& item : files)
        result.append(item.name());
    return result;
}

QList<FileItem> files(int count)
{
    QList<FileItem> result;
    for (int index = 1; index <= count; ++index)
        result.append(file(QStringLiteral("%1.jpg").arg(index)));
    return result;
}

} // namespace

// Up to 8 cards, each adds an edge. After that a further edge takes roughly 1.6 times as many
// cards as the last, with steps at 11, 17, 27, 43, 69 and so on. The eighteenth comes at 751 and
// is the limit: a million cards still give 18. A negative count is treated as an empty pile.
TEST(DeckDepth, GrowsOneByOneThenByTheLogarithm)
{
    const struct { int count; int depth; } cases[] = {
        {-3, 0}, {0, 0}, {1, 1}, {4, 4}, {8, 8}, {9, 8}, {10, 8}, {11, 9}, {16, 9}, {17, 10}, {26, 10},
        {27, 11}, {43, 12}, {69, 13}, {111, 14}, {179, 15}, {289, 16}, {466, 17}, {750, 17}, {751, 18},
        {1'000'000, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(deckDepthForCount(c.count), c.depth) << c.count;
}

TEST(DeckTilt, DependsOnTheFileNameAlone)
{
    // The sizes fit 1.5 plus a tenth of the hash modulo 20: 314 leaves 14, so 2.9, and 315 leaves
    // 15, so 3.0, here to the other side. The same name in another folder keeps its tilt.
    const struct { const char* url; double tilt; } cases[] = {
        {"/a/a", 2.9}, // hash 314
        {"/a/b", -3.0}, // hash 315
        {"/elsewhere/a", 2.9},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(deckTilt(c.url), c.tilt) << c.url;
    for (const QString name : {"report.pdf", "IMG_2041.HEIC", "Ünïcödé 🎉.png", ""}) {
        // The sign tells only the side, so the bounds are checked on the size; an empty name must
        // keep within them too.
        const double tilt = std::abs(deckTilt("/x/" + name));
        EXPECT_GE(tilt, 1.5) << name.toStdString();
        EXPECT_LE(tilt, 3.4) << name.toStdString();
    }
}

TEST(DeckEdges, StackLowerNarrowerAndDarkerWithFixedTilts)
{
    const QList<DeckEdge> edges = cards::deckEdges(18, cardSize, 380);
    ASSERT_EQ(edges.size(), 18);
    // Deepest first, so the nearest is drawn last, on top.
    const DeckEdge& nearest = edges.last();
    // From the nearest edge to the deepest there are 17 steps, each 3 narrower, 3.5 lower and
    // 0.012 darker: 346.6 - 17 * 3 = 295.6 and 213.1 + 17 * 3.5 = 272.6. The height stays 276, and
    // 190 is the middle of the width of 380.
    EXPECT_NEAR(nearest.rect.width(), 346.6, 1e-9);
    EXPECT_NEAR(nearest.rect.top(), 213.1, 1e-9);
    EXPECT_NEAR(nearest.rect.bottom(), 489.1, 1e-9);
    EXPECT_NEAR(nearest.rect.center().x(), 190, 1e-9);
    EXPECT_NEAR(nearest.shade, 0.05, 1e-12);
    const DeckEdge& deepest = edges.first();
    EXPECT_NEAR(deepest.rect.width(), 295.6, 1e-9);
    EXPECT_NEAR(deepest.rect.top(), 272.6, 1e-9);
    EXPECT_NEAR(deepest.rect.bottom(), 548.6, 1e-9);
    EXPECT_NEAR(deepest.shade, 0.254, 1e-12);

    // Nearest edge first, in steps of 0.1125 between -0.9 and 0.9. Each tilt is three steps below
    // the last, or fourteen above it where that would pass -0.9: -0.9, 0.675, 0.3375, 0. Seventeen
    // different tilts come up before the eighteenth repeats the first.
    const double tilts[] = {-0.9, 0.675, 0.3375, 0, -0.3375, -0.675, 0.9, 0.5625, 0.225, -0.1125, -0.45,
        -0.7875, 0.7875, 0.45, 0.1125, -0.225, -0.5625, -0.9};
    for (int index = 0; index < 18; ++index)
        EXPECT_NEAR(edges[17 - index].tilt, tilts[index], 1e-12) << index;

    EXPECT_TRUE(cards::deckEdges(0, cardSize, 380).isEmpty());
    EXPECT_TRUE(cards::deckEdges(qQNaN(), cardSize, 380).isEmpty());
    // A lone edge has the tilt of the nearest of eighteen: tilts count from the top of the pile,
    // so a growing deck does not turn the edges already there.
    const QList<DeckEdge> one = cards::deckEdges(1, cardSize, 380);
    ASSERT_EQ(one.size(), 1);
    EXPECT_DOUBLE_EQ(one.first().tilt, -0.9);

    // Midway between three and four edges the fourth is half there.
    const QList<DeckEdge> midway = cards::deckEdges(3.5, cardSize, 380);
    ASSERT_EQ(midway.size(), 4);
    EXPECT_DOUBLE_EQ(midway.first().opacity, 0.5);
    EXPECT_DOUBLE_EQ(midway.last().opacity, 1);
}

TEST(PendingLean, LeansTwelvePointsTowardsTheSlot)
{
    // The centre is (290, 330), and the lean points from there to the slot's centre. Distance does
    // not matter: slots 640 and 760 points away both give 12. The angle follows the sideways part,
    // so straight up gives none, and coinciding centres, which have no direction, give no lean at
    // all.
    const QRectF deck(100, 100, 380, 460);
    const struct { QRectF slot; QPointF offset; double angle; } cases[] = {
        {QRectF(900, 300, 60, 60), {12, 0}, 3}, // straight to the right
        {QRectF(-500, 300, 60, 60), {-12, 0}, -3},
        {QRectF(260, -400, 60, 60), {0, -12}, 0}, // straight up
        {QRectF(290, 330, 0, 0), {0, 0}, 0}, // centres together
    };
    for (const auto& c : cases) {
        const Lean lean = pendingLean(deck, c.slot);
        EXPECT_NEAR(lean.offset.x(), c.offset.x(), 1e-9);
        EXPECT_NEAR(lean.offset.y(), c.offset.y(), 1e-9);
        EXPECT_NEAR(lean.angle, c.angle, 1e-9);
    }
}

TEST(GridLayout, FitsAdaptiveColumnsAndCentresThem)
{
    // A margin of 20 is kept on both sides and 14 between columns: at 1000, (960 - 4 * 14) / 5 =
    // 180.8. A sixth column would be about 148 wide and is refused, while 150.7 at a width of 520
    // is accepted.
    const struct { double width; int columns; double column; double inset; } cases[] = {
        {1000, 5, 180.8, 20},
        {520, 3, 452.0 / 3, 20},
        {300, 1, 210, 45}, // one column of 260, held to 210, centred
        {360, 2, 153, 20},
        {200, 1, 160, 20},
        {100, 1, 60, 20}, // narrower than one column: the column shrinks
        {0, 1, 0, 20},
    };
    for (const auto& c : cases) {
        const GridLayout layout = gridLayout(c.width);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        EXPECT_NEAR(layout.columnWidth, c.column, 1e-9) << c.width;
        EXPECT_NEAR(layout.leftInset, c.inset, 1e-9) << c.width;
        // Items views lay out floor(width / cell) columns: the same number.
        if (c.width > 0) {
            // At 360 this is 360 / (153 + 14) = 2.15, cut to 2. A width of 0 is left out because
            // the division gives 0 where the layout still reports one column.
            EXPECT_EQ(int(c.width / (layout.columnWidth + gridSpacing)), layout.columns) << c.width;
        }
    }
}

TEST(PairRows, CutsFilesIntoConsecutivePairs)
{
    const struct { int count; QList<QStringList> rows; } cases[] = {
        {0, {}},
        {3, {{"1.jpg", "2.jpg"}, {"3.jpg"}}},
        {4, {{"1.jpg", "2.jpg"}, {"3.jpg", "4.jpg"}}},
        {5, {{"1.jpg", "2.jpg"}, {"3.jpg", "4.jpg"}, {"5.jpg"}}},
    };
    for (const auto& c : cases) {
        const QList<FileItem> items = files(c.count);
        const QList<QList<FileItem>> rows = pairRows(0, int(items.size()), 2, items);
        ASSERT_EQ(rows.size(), c.rows.size()) << c.count;
        for (qsizetype row = 0; row < rows.size(); ++row)
            EXPECT_EQ(names(rows[row]), c.rows[row]) << c.count;
    }
    // A row length of zero gives no rows; cutting in steps of zero would never reach the end.
    EXPECT_TRUE(pairRows(0, 4, 0, files(4)).isEmpty());
}

TEST(ContactSheet, ShowsTheFirstLargeAndUpToFourSmallVeilingTheLast)
{
    // Five files fit, one large and four small, so nine members leave an overflow of 4.
    const struct { int members; QList<QStringList> rows; int overflow; } cases[] = {
        {1, {}, 0},
        {2, {{"2.jpg"}}, 0},
        {3, {{"2.jpg"}, {"3.jpg"}}, 0}, // one above the other
        {4, {{"2.jpg", "3.jpg"}, {"4.jpg"}}, 0},
        {5, {{"2.jpg", "3.jpg"}, {"4.jpg", "5.jpg"}}, 0},
        {6, {{"2.jpg", "3.jpg"}, {"4.jpg", "5.jpg"}}, 1},
        {9, {{"2.jpg", "3.jpg"}, {"4.jpg", "5.jpg"}}, 4},
    };
    for (const auto& c : cases) {
        const FileItem batch = c.members == 1 ? files(1).first() : *FileItem::batch(files(c.members));
        const ContactSheetPlan plan = contactSheetPlan(batch);
        ASSERT_TRUE(plan.first) << c.members;
        EXPECT_EQ(plan.first->name(), "1.jpg");
        ASSERT_EQ(plan.rows.size(), c.rows.size()) << c.members;
        for (qsizetype row = 0; row < plan.rows.size(); ++row)
            EXPECT_EQ(names(plan.rows[row]), c.rows[row]) << c.members;
        EXPECT_EQ(plan.overflowCount, c.overflow) << c.members;
        EXPECT_EQ(plan.overflowURL.has_value(), c.overflow > 0) << c.members;
        if (plan.overflowURL) {
            EXPECT_EQ(lastPathComponent(*plan.overflowURL), "5.jpg");
        }
    }

    // A group inside a batch gives each of its files a tile.
    FileItem group = file("a.png");
    group.companions = {file("a.psd"), file("a.pdf")};
    const FileItem batch = *FileItem::batch({group, file("b.jpg")});
    // The two items hold four files, so the sheet has the same shape as the four-member case
    // above.
    const ContactSheetPlan plan = contactSheetPlan(batch);
    EXPECT_EQ(plan.first->name(), "a.png");
    ASSERT_EQ(plan.rows.size(), 2);
    EXPECT_EQ(names(plan.rows[0]), QStringList({"a.psd", "a.pdf"}));
    EXPECT_EQ(names(plan.rows[1]), QStringList({"b.jpg"}));
}

TEST(DragTarget, FindsTheFirstGrownSlotThenTheTrash)
{
    const QUuid first = QUuid::createUuid();
    const QUuid second = QUuid::createUuid();
    const QUuid unseen = QUuid::createUuid();
    // The order matters: the first slot whose grown rectangle holds the point wins, even where a
    // later one holds it too.
    const QList<SlotFrame> slotFrames {
        {unseen, std::nullopt}, // never laid out: cannot be hit
        {first, QRectF(100, 0, 100, 60)},
        {second, QRectF(210, 0, 100, 60)}, // grown, it overlaps the first
    };
    const QRectF trash(400, 600, 40, 40);
    const QString firstKey = "slot:" + stored::uuidText(first);
    const QString secondKey = "slot:" + stored::uuidText(second);
    const struct { QPointF point; QString target; } cases[] = {
        {{150, 30}, firstKey},
        {{87, 30}, firstKey}, // 13 points outside, inside the grown rectangle
        {{85, 30}, ""}, // 15 points outside
        {{205, 30}, firstKey}, // both grown slots: the earlier wins
        {{250, 30}, secondKey},
        {{380, 620}, "trash"}, // 20 points from the Trash
        {{375, 620}, ""}, // 25 points from it
        {{420, 620}, "trash"},
        {{0, 0}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dragTarget(c.point, slotFrames, trash), c.target) << c.point.x() << "," << c.point.y();

    // Where a grown slot overlaps the grown Trash, the slot wins.
    EXPECT_EQ(dragTarget({390, 590}, {{first, QRectF(380, 540, 60, 40)}}, trash), firstKey);
    // This point hit the Trash above; with no Trash frame and no slots there is nothing to hit.
    EXPECT_EQ(dragTarget({420, 620}, {}, std::nullopt), "");
}
