/*
 * Checks the reading of colour lookup tables from text, the lookup in them and the pictures drawn
 * from them. The helpers write table text in the order the parser expects, red fastest, and
 * parsed() turns text into a table or throws, so the tests work on tables built in memory. They
 * climb from the text rules through the interpolation and the bare chart to the labelled picture,
 * and end with real files in a temporary folder. There limits on size, encoding and file kind come
 * into play before any picture is drawn.
 */
#include "previews/CubeLut.h"
#include "previews/Renderers.h"

#include "PictureSampling.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previews;

namespace {

// `count` data lines of the identity table of a 3D size, red fastest.
QString identityLines(int size, qsizetype count = -1)
{
    // The levels are made once and picked by index. Size must be at least 2, since the step
    // between levels is 1 / (size - 1). For 65 that is 1/64, and each multiple of it fits the six
    // significant digits that QString::number writes, so the text holds exact values.
    QStringList levels;
    for (int i = 0; i < size; ++i)
        levels.append(QString::number(double(i) / (size - 1)));
    QString text;
    const qsizetype total = qsizetype(size) * size * size;
    // The index is read as a number in base `size`: its lowest digit is red, the next green, the
    // highest blue. For size 3, entry 5 is red level 2, green level 1, blue level 0, which gives
    // "1 0.5 0". A count below the total cuts the table short; -1 writes it whole.
    for (qsizetype i = 0; i < (count < 0 ? total : count); ++i)
        text += levels[i % size] + u' ' + levels[i / size % size] + u' ' + levels[i / size / size % size] + u'\n';
    return text;
}

// A 1D table of `size` levels mapping x to (x, 1 − x, x²).
QString curveLines(int size)
{
    QString text;
    for (int i = 0; i < size; ++i) {
        // Three levels give "0 1 0", "0.5 0.5 0.25" and "1 0 1". The channels follow different
        // curves, so a lookup that mixed them up would show.
        const double x = double(i) / (size - 1);
        text += QStringLiteral("%1 %2 %3\n").arg(x).arg(1 - x).arg(x * x);
    }
    return text;
}

// Size 2 table inverting every channel.
QString invertingTable()
{
    // Red runs fastest here too: the second entry stands for pure red and holds its opposite, 0 1
    // 1.
    return QStringLiteral("LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n");
}

Lut parsed(const QString& text)
{
    const std::optional<Lut> lut = parseCubeLut(text);
    // A throw ends the running test as failed. ASSERT_TRUE can't be used here, as it returns
    // without a value and this function must return a table.
    if (!lut)
        throw std::runtime_error("the table does not parse");
    return *lut;
}

void expectColour(const LutColour& actual, const LutColour& expected)
{
    // The tolerance covers rounding in the interpolation, so the expected values must be exact
    // results and not rounded ones.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(actual[c], expected[c], 1e-9) << "channel " << c;
}

} // namespace

TEST(CubeLut, ParsesOrRefusesByItsRules)
{
    // The text ends in a line break, so a size line can be joined straight on. Rows that use
    // section('\n', 1) drop the first of the eight entries and put the line under test in its
    // place. Such a table is accepted only if that line counts as an entry: were it skipped, seven
    // would be left and the table would fail.
    const QString eight = identityLines(2);
    const struct {
        const char* name;
        QString text;
        std::optional<int> size; // none: the file fails
        // Rows for a 3D table leave this out; for a row that must fail it is not looked at.
        bool is3D = true;
    } cases[] = {
        {"3D of 2 with 8 entries", "LUT_3D_SIZE 2\n" + eight, 2},
        {"7 entries", "LUT_3D_SIZE 2\n" + identityLines(2, 7), {}},
        {"9 entries", "LUT_3D_SIZE 2\n" + eight + "0 0 0\n", {}},
        {"entries before the size line", eight + "LUT_3D_SIZE 2\n", 2},
        // A size line further down replaces one that came before the data.
        {"a 1D size, the data, then a 3D size", "LUT_1D_SIZE 4\n" + eight + "LUT_3D_SIZE 2\n", 2},
        {"a 3D size, the data, then a 1D size", "LUT_3D_SIZE 2\n" + curveLines(9) + "LUT_1D_SIZE 9\n", 9, false},
        {"data on both sides of the size line", identityLines(2, 3) + "LUT_3D_SIZE 2\n" + eight.section('\n', 3), 2},
        {"the later size line asks for more", "LUT_3D_SIZE 2\n" + eight + "LUT_3D_SIZE 3\n", {}},
        {"size written 2.0", "LUT_3D_SIZE 2.0\n" + eight, {}},
        {"the last token is the size", "LUT_3D_SIZE 3 2\n" + eight, 2},
        {"a plus sign", "LUT_3D_SIZE +2\n" + eight, 2},
        {"size 1", "LUT_3D_SIZE 1\n0 0 0\n", {}},
        {"no size", eight, {}},
        {"3D size of 66", "LUT_3D_SIZE 66\n" + eight, {}},
        {"3D size whose cube overflows", "LUT_3D_SIZE 3000000\n" + eight, {}},
        {"size beyond any integer", "LUT_3D_SIZE 99999999999999999999999\n" + eight, {}},
        {"later size keyword wins", "LUT_3D_SIZE 2\nLUT_1D_SIZE 3\n0 0 0\n0.5 0.5 0.5\n1 1 1\n", 3, false},
        {"1D of 65,537", "LUT_1D_SIZE 65537\n" + curveLines(4), {}},
        {"tabs between numbers", "LUT_3D_SIZE 2\n" + QString(eight).replace(u' ', u'\t'), {}},
        {"a word among three numbers", "LUT_3D_SIZE 2\n0 0 zero 0\n" + identityLines(2).section('\n', 1), 2},
        {"four numbers", "LUT_3D_SIZE 2\n0 0 0 0\n" + identityLines(2).section('\n', 1), {}},
        {"a number out of range", "LUT_3D_SIZE 2\n1e999 0 0\n" + identityLines(2).section('\n', 1), {}},
        {"infinity as a word", "LUT_3D_SIZE 2\n-inf 0 0\n" + identityLines(2).section('\n', 1), {}},
        {"not-a-number as a word", "LUT_3D_SIZE 2\n0 nan 0\n" + identityLines(2).section('\n', 1), {}},
        {"hexadecimal", "LUT_3D_SIZE 2\n0x1 0 0\n" + identityLines(2).section('\n', 1), {}},
        {"a line starting with a letter is a keyword", "LUT_3D_SIZE 2\nnan 0 0\n" + eight, 2},
        {"signs and exponents", "LUT_3D_SIZE 2\n+1 -0.5 2e-3\n" + identityLines(2).section('\n', 1), 2},
        {"comments, blank and indented", "# made by hand\n\n  # indented\nLUT_3D_SIZE 2\n" + eight, 2},
        {"carriage returns", QString("LUT_3D_SIZE 2\n" + eight).replace("\n", "\r\n"), 2},
        {"other line breaks", QString("LUT_3D_SIZE 2\n" + eight).replace(u'\n', QChar(0x2028)), 2},
        {"spaces and tabs around lines", "\t LUT_3D_SIZE 2 \n" + QString(eight).replace("\n", " \t\n"), 2},
        {"empty", "", {}},
        {"only blanks", " \n\n\t\n", {}},
    };
    for (const auto& c : cases) {
        const std::optional<Lut> lut = parseCubeLut(c.text);
        // An assertion rather than an expectation: when the two disagree, one of the optionals
        // read below would be empty. The row's name tells which text was at fault.
        ASSERT_EQ(lut.has_value(), c.size.has_value()) << c.name;
        if (!lut)
            continue;
        EXPECT_EQ(lut->size, *c.size) << c.name;
        EXPECT_EQ(lut->is3D, c.is3D) << c.name;
        // The table counts whole colours, not numbers: a 3D size of 2 gives 8 and a 1D size of 9
        // gives 9.
        EXPECT_EQ(lut->table.size(), c.is3D ? *c.size * *c.size * *c.size : *c.size) << c.name;
    }
}

TEST(CubeLut, ReadsTheLargestTablesAndNoMore)
{
    const std::optional<Lut> largest3D = parseCubeLut("LUT_3D_SIZE 65\n" + identityLines(65));
    ASSERT_TRUE(largest3D);
    // 65 × 65 × 65 entries.
    EXPECT_EQ(largest3D->table.size(), 274625);
    // With steps of 1/64 these fall on levels 16, 32 and 48, so the entry at 16 + 32 × 65 + 48 ×
    // 4225 = 204896 is read, deep inside the table.
    expectColour(largest3D->lookup({0.25, 0.5, 0.75}), {0.25, 0.5, 0.75});

    const std::optional<Lut> largest1D = parseCubeLut("LUT_1D_SIZE 65536\n" + curveLines(65536));
    ASSERT_TRUE(largest1D);
    EXPECT_EQ(largest1D->size, 65536);
    EXPECT_FALSE(parseCubeLut("LUT_1D_SIZE 65536\n" + curveLines(65537)));

    // With the size line last, and no more: a size line may come after any amount of data, but
    // never after more than the largest table holds.
    EXPECT_TRUE(parseCubeLut(identityLines(65) + "LUT_3D_SIZE 65\n"));
    EXPECT_TRUE(parseCubeLut(curveLines(65536) + "LUT_1D_SIZE 65536\n"));
    // One entry too many before any size is known: the limit must hold while reading, not just
    // when the count is compared with the size at the end.
    EXPECT_FALSE(parseCubeLut(identityLines(65) + "0 0 0\nLUT_3D_SIZE 65\n"));

    // A table far longer than any is refused at its first entry beyond the largest, not at its
    // end: it costs about what the largest table costs, not the seven times more of reading it all.
    const QString line = QStringLiteral("0.5 0.5 0.5\n");
    const QString largest = "LUT_3D_SIZE 65\n" + line.repeated(274625);
    // Its ninth entry is already too many for size 2, but a later size line could still replace
    // that size, so only the largest table of all can end the reading early. Two million entries
    // are about 7.3 times 274,625.
    const QString huge = "LUT_3D_SIZE 2\n" + line.repeated(2'000'000);
    // The texts are built before the clock is read, so that only the parsing is measured.
    double before = threadCpuMilliseconds();
    EXPECT_TRUE(parseCubeLut(largest));
    const double largestCost = threadCpuMilliseconds() - before;
    before = threadCpuMilliseconds();
    EXPECT_FALSE(parseCubeLut(huge));
    // The limit is relative to the cost just measured, so it holds on slow and fast machines
    // alike. Reading all of the huge table would take about seven times that cost, well above the
    // factor of two.
    EXPECT_LT(threadCpuMilliseconds() - before, 2 * largestCost + waitBudget(5));
}

TEST(CubeLut, ReadsTitleAndDomain)
{
    // A domain line with two, four or non-finite numbers leaves the default of 0 to 1 in place and
    // the table still parses, unlike a bad data line, which fails the table. An empty title counts
    // as none, and keywords are matched by case.
    const struct {
        const char* lines;
        std::optional<QString> title;
        LutColour domainMin;
        LutColour domainMax;
    } cases[] = {
        {"TITLE \"Teal Orange\"\n", "Teal Orange", {0, 0, 0}, {1, 1, 1}},
        {"TITLE Plain words \n", "Plain words", {0, 0, 0}, {1, 1, 1}},
        {"TITLE\n", {}, {0, 0, 0}, {1, 1, 1}},
        {"TITLE \"\"\n", {}, {0, 0, 0}, {1, 1, 1}},
        {"title \"lower case\"\n", {}, {0, 0, 0}, {1, 1, 1}},
        {"TITLE \"First\"\nTITLE \"Second\"\n", "Second", {0, 0, 0}, {1, 1, 1}},
        {"DOMAIN_MIN -0.5 0 0.25\nDOMAIN_MAX 2 3 4\n", {}, {-0.5, 0, 0.25}, {2, 3, 4}},
        {"DOMAIN_MIN 0.5 0.5\nDOMAIN_MAX 2 2 2 2\n", {}, {0, 0, 0}, {1, 1, 1}},
        {"DOMAIN_MAX 2 inf 2\n", {}, {0, 0, 0}, {1, 1, 1}},
    };
    for (const auto& c : cases) {
        const Lut lut = parsed(QString(c.lines) + "LUT_3D_SIZE 2\n" + identityLines(2));
        EXPECT_EQ(lut.title, c.title) << c.lines;
        // Compared exactly: the domains in the rows are whole numbers or binary fractions such as
        // 0.25, which parse without rounding.
        EXPECT_EQ(lut.domainMin, c.domainMin) << c.lines;
        EXPECT_EQ(lut.domainMax, c.domainMax) << c.lines;
    }
}

TEST(CubeLut, TextMustBeUtf8)
{
    // C3 A9 is é in UTF-8. A hexadecimal escape in C++ runs on over all hexadecimal digits that
    // follow it, so take care when changing the text after one: here a backslash, a quote or an L
    // ends it.
    EXPECT_EQ(cubeText("TITLE \"caf\xc3\xa9\""), QString::fromUtf8("TITLE \"caf\xc3\xa9\""));
    // The three leading bytes are the byte order mark, which must not stay in front of the first
    // keyword.
    EXPECT_EQ(cubeText("\xef\xbb\xbfLUT_3D_SIZE 2"), QString("LUT_3D_SIZE 2"));
    // E9 is é in Latin-1, but in UTF-8 it opens a sequence of three bytes that doesn't follow. The
    // lone C3 below is a sequence cut short by the end of the text.
    EXPECT_FALSE(cubeText("TITLE \"caf\xe9\""));
    EXPECT_FALSE(cubeText("\xc3"));
}

TEST(CubeLut, LooksUpBetweenGridPoints)
{
    // Each entry is its own index, so the entry a lookup lands on can be read off.
    QString indexed = "LUT_3D_SIZE 3\n";
    // Entry i sits at red + 3 × green + 9 × blue, in grid steps. This is linear in each channel,
    // so values between grid points can be worked out by hand.
    for (int i = 0; i < 27; ++i)
        indexed += QStringLiteral("%1 0 0\n").arg(i);
    const Lut grid = parsed(indexed);
    expectColour(grid.lookup({0, 0, 0}), {0, 0, 0});
    expectColour(grid.lookup({1, 1, 1}), {26, 0, 0});
    expectColour(grid.lookup({0.5, 0, 0}), {1, 0, 0}); // red varies fastest
    expectColour(grid.lookup({0, 0.5, 0}), {3, 0, 0});
    expectColour(grid.lookup({0, 0, 0.5}), {9, 0, 0});
    // In grid steps the point is 0.5, 1.5 and 2, so the index is 0.5 + 4.5 + 18 = 23.
    expectColour(grid.lookup({0.25, 0.75, 1}), {0.5 + 3 * 1.5 + 9 * 2, 0, 0});
    // Red is held at step 0 and green at step 2, while blue lies on step 1: 0 + 6 + 9 = 15.
    expectColour(grid.lookup({-3, 7, 0.5}), {6 + 9, 0, 0}); // outside the domain: its edges

    const Lut identity = parsed("LUT_3D_SIZE 2\n" + identityLines(2));
    expectColour(identity.lookup({0.2, 0.4, 0.9}), {0.2, 0.4, 0.9});

    const Lut curve = parsed("LUT_1D_SIZE 3\n" + curveLines(3));
    // Each channel goes through its own column. Red and green lie halfway between the first two
    // levels, giving 0.25 and 0.75; blue lies halfway between the last two, 0.25 and 1, giving
    // 0.625.
    expectColour(curve.lookup({0.25, 0.25, 0.75}), {0.25, 0.75, (0.25 + 1) / 2});

    // A domain of one value: below it the first entry, above it the last.
    const Lut point = parsed("DOMAIN_MIN 0.5 0.5 0.5\nDOMAIN_MAX 0.5 0.5 0.5\n" + indexed);
    expectColour(point.lookup({0.2, 0.2, 0.2}), {0, 0, 0});
    expectColour(point.lookup({0.8, 0.8, 0.8}), {26, 0, 0});

    // Each channel spans 4 but starts elsewhere, so a domain shared between channels would show.
    // Red 1 lies at (1 + 1) / 4 = 0.5, the middle of three levels, which is entry 1.
    const Lut wide = parsed("DOMAIN_MIN -1 0 2\nDOMAIN_MAX 3 4 6\n" + indexed);
    expectColour(wide.lookup({-1, 0, 2}), {0, 0, 0});
    expectColour(wide.lookup({3, 4, 6}), {26, 0, 0});
    expectColour(wide.lookup({1, 0, 2}), {1, 0, 0});
}

TEST(CubeLut, ChartRunsFromHuesToAGreyRamp)
{
    // A null table gives the plain chart. The size is in logical units, so a scale of 2 makes 200
    // × 80 pixels, and the corners checked below are the outermost pixels.
    const std::optional<QImage> chart = lutChartImage(nullptr, QSizeF(100, 40), 2);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->size(), QSize(200, 80));
    EXPECT_EQ(chart->devicePixelRatio(), 2);
    EXPECT_FALSE(chart->hasAlphaChannel());
    EXPECT_EQ(chart->pixelColor(0, 0), QColor(255, 0, 0));
    EXPECT_EQ(chart->pixelColor(199, 0), QColor(255, 0, 0)); // the hues come round to red
    // Pixel 66 of 0 to 199 is at 0.332, just short of a third, hence the small tolerance.
    EXPECT_TRUE(nearColour(chart->pixelColor(66, 0), QColor(0, 255, 0), 4)); // a third of the way: green
    EXPECT_EQ(chart->pixelColor(0, 79), QColor(0, 0, 0));
    EXPECT_EQ(chart->pixelColor(199, 79), QColor(255, 255, 255));

    const Lut inverting = parsed(invertingTable());
    const std::optional<QImage> graded = lutChartImage(&inverting, QSizeF(100, 40), 2);
    ASSERT_TRUE(graded);
    // The same places as above, each with its channels inverted: red becomes cyan, and the grey
    // ramp runs from white to black.
    EXPECT_EQ(graded->pixelColor(0, 0), QColor(0, 255, 255));
    EXPECT_EQ(graded->pixelColor(0, 79), QColor(255, 255, 255));
    EXPECT_EQ(graded->pixelColor(199, 79), QColor(0, 0, 0));

    // 0.2 units at a scale of 2 are less than half a pixel, and the next size is beyond any image.
    // Both must give no picture.
    EXPECT_FALSE(lutChartImage(nullptr, QSizeF(0.2, 40), 2));
    EXPECT_FALSE(lutChartImage(nullptr, QSizeF(1e300, 40), 2));
    EXPECT_FALSE(renderLutPreview(inverting, "Too wide", {1e300, 40}, 2));
    // Ordered comparisons with NaN are false, so a test such as scale <= 0 would not catch this
    // one.
    EXPECT_FALSE(renderLutPreview(inverting, "No scale", {100, 85}, std::nan("")));
}

TEST(CubeLut, PictureShowsTheChartAboveItsGradedCopy)
{
    const std::optional<QImage> picture = renderLutPreview(parsed(invertingTable()), "Inverted", {560, 476}, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(1120, 952));
    EXPECT_EQ(picture->devicePixelRatio(), 2);
    picture->save(artefactFolder() + "/lut-preview.png");

    // The layout in logical units, with y rising from the bottom as the samples below use it: the
    // side margin is 39.2 and each chart 142.8 high. The lower chart runs from 57.1 to 199.9 and
    // the upper from 261.8 to 404.6. These fractions must follow the renderer's layout.
    const double h = 476, m = 0.07 * 560, ch = 0.3 * h;
    // A point in the margin shows the background. 0.11 and 0.12 of 255 round to 28 and 31, the
    // same colour as the corner check uses.
    EXPECT_TRUE(nearColour(pictureColour(*picture, 2, 2), QColor::fromRgbF(0.11f, 0.11f, 0.12f)));
    // Upper chart: red at its top-left, white at its lower right; the lower one inverted.
    EXPECT_TRUE(nearColour(pictureColour(*picture, m + 6, 0.55 * h + ch - 6), QColor(255, 20, 20), 30));
    // Six units in from the corner the colour has already moved a little towards the neighbouring
    // hue and the greys, hence the wide tolerance. At the grey end the change is smaller and 8 is
    // enough.
    EXPECT_TRUE(nearColour(pictureColour(*picture, m + 6, 0.12 * h + ch - 6), QColor(0, 235, 235), 30));
    EXPECT_TRUE(nearColour(pictureColour(*picture, 560 - m - 6, 0.55 * h + 4), QColor(250, 250, 250), 8));
    EXPECT_TRUE(nearColour(pictureColour(*picture, 560 - m - 6, 0.12 * h + 4), QColor(5, 5, 5), 8));
    // The rounded corners leave the background in the chart's very corner.
    EXPECT_TRUE(nearColour(pictureColour(*picture, m + 0.5, 0.55 * h + 0.5), QColor(28, 28, 31), 4));

    // Labels are light text between and above the charts.
    const auto lightPixels = [&](double baseline) {
        int count = 0;
        // Half a unit is one pixel at a scale of 2. The background's lightness is about 30, so
        // only text reaches 120. The strip is 19 units high: from 0.88 h it lies above the upper
        // chart, from 0.45 h in the gap between the two, so no chart colour is counted.
        for (double x = m; x < m + 80; x += 0.5)
            for (double y = baseline; y < baseline + 0.04 * h; y += 0.5)
                count += pictureColour(*picture, x, y).lightness() > 120;
        return count;
    };
    EXPECT_GT(lightPixels(0.88 * h), 20);
    EXPECT_GT(lightPixels(0.45 * h), 20);
}

TEST(CubeLut, FilesAreReadSafely)
{
    // The folder and what it holds are deleted when the test ends.
    QTemporaryDir dir;
    const QString table = "LUT_3D_SIZE 2\n" + identityLines(2);
    const QString untitled = writeFile(dir.filePath("Teal Orange.cube"), table.toUtf8());
    const std::optional<QImage> picture = renderLutFile(InputFile(untitled), {100, 85}, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(200, 170));
    // Without a title of its own the table is labelled with its file's name.
    EXPECT_TRUE(*picture == *renderLutPreview(parsed(table), "Teal Orange", {100, 85}, 2));
    EXPECT_TRUE(renderPreview(InputFile(untitled), 64, 2)); // through the dispatch, by extension

    // The largest file read, padded by a long comment; one byte more is refused unread.
    QByteArray padded = table.toUtf8() + "# ";
    // The 1 taken off leaves room for the line break, so the size comes to 23,999,999 exactly. The
    // padding is a single comment line and adds no entries, so only the file's size can decide the
    // outcome.
    padded += QByteArray(23'999'999 - padded.size() - 1, 'x') + "\n";
    ASSERT_EQ(padded.size(), 23'999'999);
    EXPECT_TRUE(renderLutFile(InputFile(writeFile(dir.filePath("largest.cube"), padded)), {100, 85}, 2));
    EXPECT_FALSE(
        renderLutFile(InputFile(writeFile(dir.filePath("larger.cube"), padded + "\n")), {100, 85}, 2));

    // The table itself is complete; one byte in the title that isn't UTF-8 refuses the whole file.
    EXPECT_FALSE(renderLutFile(
        InputFile(writeFile(dir.filePath("latin1.cube"), "TITLE \"caf\xe9\"\n" + table.toUtf8())), {100, 85},
        2));
    EXPECT_FALSE(renderLutFile(
        InputFile(writeFile(dir.filePath("short.cube"), "LUT_3D_SIZE 2\n0 0 0\n")), {100, 85}, 2));
    EXPECT_FALSE(renderLutFile(InputFile(dir.filePath("missing.cube")), {100, 85}, 2));
    // The name has the right extension, so only the kind of file can give it away.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.cube"));
    EXPECT_FALSE(renderLutFile(InputFile(dir.filePath("folder.cube")), {100, 85}, 2));
    // A pipe with no writer is refused at once rather than waited on.
    makeFifo(dir.filePath("pipe.cube"));
    // Opening a pipe for reading normally blocks until a writer comes, so a mistake here would
    // show as a test that hangs.
    EXPECT_FALSE(renderLutFile(InputFile(dir.filePath("pipe.cube")), {100, 85}, 2));
}
