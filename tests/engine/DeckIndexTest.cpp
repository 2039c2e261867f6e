/*
 * Puts a DeckIndex and a plain list through the same random edits and checks after each one that
 * the index answers what a walk over the list gives. makeCard supplies fresh cards, and
 * expectAnswersOf compares the two sides. The list is the reference, so both must get the same
 * cards at the same rows in the same order. The run ends at the first step that fails.
 */
#include "engine/DeckIndex.h"
#include "CardFixtures.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace cardFixtures;

namespace {

// What the index must answer, found the slow way.
void expectAnswersOf(const DeckIndex& deck, const QList<FileItem>& expected, const QString& step)
{
    // Returns from this helper only, so that rows aren't checked against a different deck. The
    // calling test goes on and has to look at HasFailure() itself.
    ASSERT_EQ(deck.cards(), expected) << step.toStdString();
    int files = 0;
    std::optional<qint64> newest;
    for (qsizetype row = 0; row < expected.size(); ++row) {
        const FileItem& card = expected[row];
        EXPECT_EQ(deck.indexOf(card.url), row) << step.toStdString();
        for (const FileItem& member : card.members()) {
            EXPECT_EQ(deck.indexHolding(member.url), row) << step.toStdString();
            ++files;
        }
        // Undated cards leave the value as it is, so a list without a dated card expects no date
        // at all.
        if (card.addedDate)
            newest = std::max(
                newest.value_or(card.addedDate->toMSecsSinceEpoch()), card.addedDate->toMSecsSinceEpoch());
    }
    EXPECT_EQ(deck.fileCount(), files) << step.toStdString();
    EXPECT_EQ(deck.newestAddedDate(), newest) << step.toStdString();
}

} // namespace

// Cards taken off and put on anywhere, singly and in runs, alone, grouped or batched: the rows,
// holders, counts and dates the index gives stay those of the deck.
TEST(DeckIndex, AnswersLikeTheDeckAfterEveryEdit)
{
    // The fixed seed repeats the same edits on each run, so a step named in a failure can be
    // reached again.
    QRandomGenerator random(20);
    int made = 0;
    const auto makeCard = [&] {
        // The id goes into the file names, so no url is made twice and a lookup by url has one
        // right row.
        const int id = made++;
        const QString name = QStringLiteral("file %1.pdf").arg(id);
        switch (random.bounded(4)) {
        case 0:
            return *FileItem::group({card({name, id}), card({QStringLiteral("file %1.png").arg(id), id})});
        case 1:
            return *FileItem::batch(
                {card({name, id}), card({QStringLiteral("file %1.txt").arg(id), id + 1})});
        case 2: {
            FileItem copy = card({name, std::nullopt});
            // The copies share three originals: ids 4 and 7 would both name original 1, so taking
            // one copy off needn't make its original unknown.
            copy.duplicateOf = QStringLiteral("/home/me/Downloads/original %1.pdf").arg(id % 3);
            return copy;
        }
        default:
            return card({name, id});
        }
    };

    DeckIndex deck;
    QList<FileItem> expected;
    for (int index = 0; index < 40; ++index)
        expected.append(makeCard());
    deck.reset(expected);
    expectAnswersOf(deck, expected, "reset");

    for (int step = 0; step < 400; ++step) {
        const qsizetype size = expected.size();
        const int choice = random.bounded(4);
        QString what;
        if (choice == 0 && size > 0) {
            const qsizetype row = random.bounded(2) ? 0 : random.bounded(int(size));
            what = QStringLiteral("remove %1").arg(row);
            deck.removeAt(row);
            expected.remove(row);
        } else if (choice == 1 || size == 0) {
            // The upper bound is exclusive: with 5 cards the row is 0 to 5, and 5 appends. An
            // empty deck gives row 0.
            const qsizetype row = random.bounded(int(size) + 1);
            QList<FileItem> added;
            for (int count = random.bounded(1, 4); count > 0; --count)
                added.append(makeCard());
            what = QStringLiteral("insert %1 at %2").arg(added.size()).arg(row);
            deck.insert(row, added);
            for (qsizetype index = 0; index < added.size(); ++index)
                expected.insert(row + index, added[index]);
        } else {
            const qsizetype from = random.bounded(int(size));
            const qsizetype to = choice == 2 ? size - 1 : random.bounded(int(size));
            what = QStringLiteral("move %1 to %2").arg(from).arg(to);
            deck.move(from, to);
            expected.move(from, to);
        }
        expectAnswersOf(deck, expected, what);
        if (::testing::Test::HasFailure())
            return;
    }

    // The copies' originals are known while a copy of them is on the deck.
    QSet<QString> originals;
    for (const FileItem& card : std::as_const(expected)) {
        if (card.duplicateOf)
            originals.insert(*card.duplicateOf);
    }
    for (int id = 0; id < 3; ++id) {
        const QString original = QStringLiteral("/home/me/Downloads/original %1.pdf").arg(id);
        EXPECT_EQ(deck.hasCopiesOf(original), originals.contains(original)) << id;
    }
}
