/*
 * Checks the wording on cards: titles, sizes, dates, lists of names and names cut to fit. Most
 * tests run a table of inputs and expected texts, with the locale and the current time passed in,
 * so that the result does not hang on the machine or the moment. Names cut to a width depend on
 * the installed font, so there the test checks properties of the result instead of an exact text.
 * The items are made in memory and need no files.
 */
#include "cards/CardText.h"
#include "TestSupport.h"

#include <QFontMetricsF>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// The path does not have to exist. Each item weighs 1000 bytes, so two of them add up to a round
// "2 KB"; the date is left unset.
FileItem member(const QString& name, std::optional<QString> domain = std::nullopt)
{
    FileItem item;
    item.url = "/d/" + name;
    item.originDomain = std::move(domain);
    item.size = 1000;
    return item;
}

} // namespace

TEST(BatchTitle, NamesTheFileOrWhereTheBatchCameFrom)
{
    // Sites are ordered by how many files they gave, then by name: y.com leads x.com with two
    // files to one, but x.com comes first when both have one, although y.com arrived earlier.
    // "Elsewhere" stands for members without a domain. With four sites just the leading one is
    // named and the others are counted; the member without a domain then goes unmentioned.
    const struct { QList<FileItem> members; const char* title; } cases[] = {
        {{member("a.png"), member("b.png")}, "2 files that arrived together"},
        {{member("a.png", "x.com"), member("b.png", "x.com")}, "2 files from x.com"},
        {{member("a.png", "x.com"), member("b.png")}, "2 files from x.com and elsewhere"},
        {{member("a.png", "y.com"), member("b.png", "x.com"), member("c.png", "y.com")},
            "3 files from y.com and x.com"},
        {{member("a.png", "y.com"), member("b.png", "x.com"), member("c.png")}, "3 files from x.com, y.com and elsewhere"},
        {{member("a", "d.com"), member("b", "c.com"), member("c", "b.com"), member("d", "a.com"), member("e", "a.com"),
             member("f")},
            "6 files from a.com and 3 other sites"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardText::batchTitle(*FileItem::batch(c.members)), c.title);

    // A group is no batch: it keeps the name of its main file, whatever its companions are called.
    FileItem group = member("render.png");
    group.companions = {member("render.psd")};
    EXPECT_EQ(cardText::batchTitle(group), "render.png");
}

TEST(ByteCount, WritesSizesAsFilesShowThem)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Units step by 1000, not 1024. KB show no decimals, MB up to one and GB up to two, with
    // trailing zeros dropped, so 5,100,000,000 is "5.1 GB". The unit is chosen after rounding:
    // 999,499 stays "999 KB", while 999,999 would round to 1000 KB and so becomes "1 MB".
    const struct { qint64 bytes; const char* text; } cases[] = {
        {0, "Zero KB"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1 KB"}, {1234, "1 KB"}, {12'345, "12 KB"},
        {999'499, "999 KB"}, {999'999, "1 MB"}, {1'234'567, "1.2 MB"}, {2'000'000, "2 MB"},
        {1'234'567'890, "1.23 GB"}, {5'100'000'000, "5.1 GB"}, {3'000'000'000'000, "3 TB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardText::byteCount(c.bytes, english), c.text) << c.bytes;
    // The locale changes the decimal sign, here a comma.
    EXPECT_EQ(cardText::byteCount(1'234'567, QLocale(QLocale::German)), "1,2 MB");
}

TEST(RelativeDate, SaysHowLongAgoInWords)
{
    // A fixed moment in UTC, so neither the clock nor a change to summer time can shift a result.
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Spans are cut down to whole units, not rounded: 150 seconds are 2 minutes, and 20 days are 2
    // weeks though nearly 3. Less than a minute either way is "now". Negative values lie ahead.
    const struct { qint64 secondsAgo; const char* text; } cases[] = {
        {0, "now"}, {1, "now"}, {59, "now"}, {-30, "now"}, {60, "1 minute ago"}, {150, "2 minutes ago"},
        {3600, "1 hour ago"}, {5 * 3600, "5 hours ago"}, {86400, "yesterday"}, {3 * 86400, "3 days ago"},
        {7 * 86400, "last week"}, {20 * 86400, "2 weeks ago"}, {40 * 86400, "last month"},
        {100 * 86400, "3 months ago"}, {400 * 86400, "last year"}, {800 * 86400, "2 years ago"},
        {-120, "in 2 minutes"}, {-86400, "tomorrow"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cardText::relativeDate(now.addSecs(-c.secondsAgo), now), c.text) << c.secondsAgo;
}

// The words stay until the next minute turns (where longer spans change their words more rarely,
// that is once a minute), for dates behind and ahead alike.
TEST(RelativeDate, LastsUntilItsWordsChange)
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Behind, the words last to the next full minute: 150,000 ms ago turns at 180,000, so 30,000
    // remain. Ahead, one more millisecond is needed, because exactly 120,000 ms ahead still reads
    // "in 2 minutes": from 150,000 that makes 30,001. At five hours the minute turns but the words
    // stay, and around the date itself both sides read "now", hence the two rows with false.
    const struct
    {
        qint64 msAgo;
        qint64 lasts;
        bool wordsChange;
    } cases[] = {
        {0, 60'000, true},
        {300, 59'700, true},
        {59'500, 500, true},
        {60'000, 60'000, true},
        {150'000, 30'000, true},
        {5 * 3'600'000 + 1, 59'999, false},
        {-1'500, 1'501, false},
        {-150'000, 30'001, true},
        {-60'000, 1, true},
    };
    for (const auto& c : cases) {
        const QDateTime date = now.addMSecs(-c.msAgo);
        const qint64 lasts = cardText::relativeDateLasts(date, now).count();
        EXPECT_EQ(lasts, c.lasts) << c.msAgo;
        // Compares the words at the moment given with those one millisecond earlier, so an answer
        // that is off by one shows up in the rows where the words change.
        const bool changed = cardText::relativeDate(date, now.addMSecs(lasts))
            != cardText::relativeDate(date, now.addMSecs(lasts - 1));
        EXPECT_EQ(changed, c.wordsChange) << c.msAgo;
    }
}

TEST(BatchSummary, JoinsWhatIsKnown)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // Sizes alone: no domain, no date.
    EXPECT_EQ(cardText::batchSummary(*FileItem::batch({member("a"), member("b")}), english), "2 KB");

    FileItem first = member("a", "x.com");
    FileItem second = member("b");
    // An unknown size is left out of the sum, so the expected total is the 1 KB of the first
    // member.
    second.size.reset();
    // Local time, since the text shows local hours; the expected "3:05 PM" then holds in whatever
    // zone the test runs.
    const QDateTime arrival(QDate(2024, 3, 5), QTime(15, 5), Qt::LocalTime);
    // The first member arrived a minute after the second. The summary is expected to give the
    // earlier time, 3:05 and not 3:06.
    first.addedDate = arrival.addSecs(60);
    second.addedDate = arrival;
    EXPECT_EQ(cardText::batchSummary(*FileItem::batch({first, second}), english),
        "Arrived together · Tue 3:05 PM · 1 KB");
    EXPECT_EQ(cardText::arrivalTime(arrival, QLocale(QLocale::German)), "Di. 15:05");
}

TEST(NamesList, JoinsNamesForTheLocale)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(cardText::namesList({"a.png"}, english), "a.png");
    EXPECT_EQ(cardText::namesList({"a.png", "b.psd"}, english), "a.png and b.psd");
    // From three names on, American English puts a comma before the "and" as well.
    EXPECT_EQ(cardText::namesList({"a.png", "b.psd", "c.pdf"}, english), "a.png, b.psd, and c.pdf");
}

TEST(ElideMiddle, KeepsTheStartAndEndOfANameThatDoesNotFit)
{
    QFont font;
    font.setPixelSize(13);
    const QFontMetricsF metrics(font);
    // The width is measured, not fixed, so the test works with whatever font the machine supplies:
    // one line holds about sixteen characters of this text.
    const double width = metrics.horizontalAdvance(QStringLiteral("Quarterly report")) + 2;
    const auto lines = [&](const QString& text) {
        // Measured one pixel narrower than the width given to elideMiddle(), which makes the count
        // of lines slightly stricter.
        const QRectF taken = metrics.boundingRect(QRectF(0, 0, width - 1, 1000), Qt::TextWrapAnywhere, text);
        // Rounded, because the height of the wrapped text need not be an exact multiple of the
        // line spacing.
        return int(std::lround(taken.height() / metrics.lineSpacing()));
    };

    const QString shortName = "Invoice.pdf";
    EXPECT_EQ(cardText::elideMiddle(shortName, font, width, 2), shortName);

    const QString longName = "Quarterly report for the board, final version with comments 2026.pdf";
    const QString cut = cardText::elideMiddle(longName, font, width, 2);
    EXPECT_LE(lines(cut), 2) << cut.toStdString();
    // The split into head and tail below needs exactly one ellipsis. Its code point, 0x2026, has
    // nothing to do with the 2026 in the file name.
    ASSERT_EQ(cut.count(QChar(0x2026)), 1) << cut.toStdString();
    const QString head = cut.section(QChar(0x2026), 0, 0);
    const QString tail = cut.section(QChar(0x2026), 1, 1);
    EXPECT_TRUE(longName.startsWith(head) && longName.endsWith(tail)) << cut.toStdString();
    EXPECT_TRUE(tail.endsWith(" 2026.pdf")) << cut.toStdString();
    // The cut sits in the middle: the two parts differ by one character at most.
    EXPECT_LE(std::abs(head.size() - tail.size()), 1);
    // Two lines are used, not one: nothing more of the name would have fitted beside the cut.
    EXPECT_EQ(lines(cut), 2) << cut.toStdString();
    EXPECT_GT(cut.size(), longName.size() / 3) << cut.toStdString();

    // A name of emoji is never cut between the halves of one.
    const QString emoji = QString("\U0001F600").repeated(40);
    // Each of these emoji takes two QChars, a surrogate pair, so the name is 80 long and far too
    // wide for one line.
    const QString emojiCut = cardText::elideMiddle(emoji, font, width, 1);
    for (const QChar c : emojiCut.section(QChar(0x2026), 0, 0) + emojiCut.section(QChar(0x2026), 1, 1))
        EXPECT_TRUE(c.isSurrogate());
    // Without the ellipsis an even number of QChars must remain, as whole emoji come in twos.
    EXPECT_EQ((emojiCut.size() - 1) % 2, 0) << emojiCut.size();
}
