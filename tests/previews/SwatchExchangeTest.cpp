/*
 * Checks that swatch files are parsed and that their colours are drawn as a grid of tiles. The
 * helpers build a file byte by byte, from big-endian numbers through names and blocks to the
 * whole, so a test can spoil one field and leave the rest sound. Parsing tests hand the bytes
 * straight to parseSwatchExchange and compare names and colours. Drawing tests pass the parsed
 * swatches to renderSwatchGrid and sample the picture at points that tileRect works out. The last
 * test goes through paths on disk, among them a fifo and a missing file.
 */
#include "previews/Renderers.h"
#include "previews/SwatchExchange.h"

#include "PictureSampling.h"
#include "TestSupport.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

using namespace previews;

namespace {

// Numbers in a swatch file are big-endian whatever the machine, so 1 becomes the bytes 00 01.
QByteArray uint16(quint16 value)
{
    QByteArray bytes(2, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray uint32(quint32 value)
{
    QByteArray bytes(4, 0);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// Each float is written as its bit pattern, so NaN and the infinities reach the parser unchanged;
// 1.0 becomes 3F 80 00 00.
QByteArray floats(std::initializer_list<float> values)
{
    QByteArray bytes;
    for (float value : values)
        bytes += uint32(std::bit_cast<quint32>(value));
    return bytes;
}

// The count in front is of 16-bit units, not bytes, and takes in a closing 0 only if the caller
// lists one. Nothing is added or checked, which lets a test write unterminated names and lone
// surrogates.
QByteArray utf16Name(const QList<char16_t>& units)
{
    QByteArray bytes = uint16(quint16(units.size()));
    for (char16_t unit : units)
        bytes += uint16(unit);
    return bytes;
}

// The ordinary form of a name, whose closing 0 is counted too: "a" gives 00 02 00 61 00 00.
QByteArray nameOf(const QString& name)
{
    QList<char16_t> units(name.utf16(), name.utf16() + name.size());
    units.append(0);
    return utf16Name(units);
}

// `length` replaces only the number in the header, not the body, so a block can claim more than it
// holds. The header is 6 bytes, 2 of type and 4 of length, which the length itself leaves out.
QByteArray block(quint16 type, const QByteArray& body, std::optional<quint32> length = std::nullopt)
{
    return uint16(type) + uint32(length.value_or(quint32(body.size()))) + body;
}

// Exactly four bytes of `model` are copied, hence the space that fills up "RGB " and "LAB ". The
// number of values is not checked against the model.
QByteArray colourBlock(const QString& name, const char* model, std::initializer_list<float> values)
{
    return block(0x0001, nameOf(name) + QByteArray(model, 4) + floats(values) + uint16(2));
}

// `count` is written as given, not worked out from `blocks`, so a test can claim more or fewer
// than follow. The header takes 4 + 2 + 2 + 4 = 12 bytes.
QByteArray swatchFile(const QByteArray& blocks, quint32 count)
{
    return "ASEF" + uint16(1) + uint16(0) + uint32(count) + blocks;
}

// Red steps through five levels and green moves on after every fifth colour, so the first 25 all
// differ and a colour on the wrong tile shows. Number 7, for instance, is (0.5, 0.25, 0.5).
QByteArray rgbBlocks(int count)
{
    QByteArray blocks;
    for (int i = 0; i < count; ++i)
        blocks += colourBlock(QString::number(i), "RGB ", {float(i % 5) / 4, float(i / 5 % 5) / 4, float(i % 3) / 2});
    return blocks;
}

// One tile in the picture's points (y up), by the grid the palette is laid out in.
QRectF tileRect(int index, int columns, int rows, QSizeF points)
{
    // Gaps of 3 points run around and between the tiles, one more than there are tiles each way:
    // two columns in 560 points are (560 − 9) / 2 = 275.5 wide.
    const double tileWidth = (points.width() - 3 * (columns + 1)) / columns;
    const double tileHeight = (points.height() - 3 * (rows + 1)) / rows;
    const int column = index % columns, row = index / columns;
    // Rows are counted from the top while y runs up, so the rectangle's y is the tile's lower
    // edge: a single row in 476 points starts at 476 − 473 = 3.
    return {3 + column * (tileWidth + 3), points.height() - (row + 1) * (tileHeight + 3), tileWidth, tileHeight};
}

QColor swatchColour(const Swatches::Swatch& swatch)
{
    return QColor::fromRgbF(float(swatch.red), float(swatch.green), float(swatch.blue));
}

} // namespace

// RGB values are clamped to 0 to 1, with NaN read as 0. A LAB lightness of 0.5 is read as 50 and
// one of 1 as 100. The mid grey follows from ((50 + 16) / 116)³ ≈ 0.184, which the sRGB curve
// turns into 0.4663.
TEST(SwatchExchange, ReadsEachColourModel)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        QByteArray entry;
        std::optional<std::array<double, 3>> colour; // none: the entry is dropped
    } cases[] = {
        {"RGB", colourBlock("a", "RGB ", {0.2f, 0.4f, 0.6f}), {{0.2, 0.4, 0.6}}},
        {"RGB clamped", colourBlock("a", "RGB ", {1.2f, -0.1f, 0.5f}), {{1, 0, 0.5}}},
        {"RGB not a number", colourBlock("a", "RGB ", {nan, inf, -inf}), {{0, 1, 0}}},
        {"CMYK red", colourBlock("a", "CMYK", {0, 1, 1, 0}), {{1, 0, 0}}},
        {"CMYK black", colourBlock("a", "CMYK", {0.3f, 0.2f, 0.1f, 1}), {{0, 0, 0}}},
        {"CMYK not a number", colourBlock("a", "CMYK", {nan, 0, 0, inf}), {{0, 0, 0}}},
        {"Gray", colourBlock("a", "Gray", {0.25f}), {{0.25, 0.25, 0.25}}},
        {"LAB white", colourBlock("a", "LAB ", {100, 0, 0}), {{1, 1, 0.9998}}},
        {"LAB mid grey", colourBlock("a", "LAB ", {50, 0, 0}), {{0.4663, 0.4663, 0.4662}}},
        {"LAB fraction lightness", colourBlock("a", "LAB ", {0.5f, 0, 0}), {{0.4663, 0.4663, 0.4662}}},
        {"LAB lightness 1 is 100", colourBlock("a", "LAB ", {1, 0, 0}), {{1, 1, 0.9998}}},
        {"LAB black", colourBlock("a", "LAB ", {0, 0, 0}), {{0, 0, 0}}},
        {"LAB not a number", colourBlock("a", "LAB ", {nan, 0, 0}), {{0, 0, 0}}},
        {"lower-case model", colourBlock("a", "rgb ", {0.2f, 0.4f, 0.6f}), {}},
        {"unknown model", colourBlock("a", "HSB ", {0.2f, 0.4f, 0.6f}), {}},
        {"too few values", block(0x0001, nameOf("a") + "CMYK" + floats({0, 0, 0})), {}},
    };
    for (const auto& c : cases) {
        // The entry sits between two others, which must be read whatever becomes of it.
        const QByteArray blocks = colourBlock("before", "Gray", {1}) + c.entry + colourBlock("after", "Gray", {0});
        // The count stays 3 even where the entry is dropped, as it counts blocks and not colours.
        const std::optional<Swatches> swatches = parseSwatchExchange(swatchFile(blocks, 3));
        ASSERT_TRUE(swatches) << c.name;
        // Stops here on a wrong number, since colors[1] below is the tested entry only when all
        // three were read.
        ASSERT_EQ(swatches->colors.size(), c.colour ? 3 : 2) << c.name;
        EXPECT_EQ(swatches->colors.front().name, "before") << c.name;
        EXPECT_EQ(swatches->colors.back().name, "after") << c.name;
        if (!c.colour)
            continue;
        const Swatches::Swatch& swatch = swatches->colors[1];
        EXPECT_NEAR(swatch.red, (*c.colour)[0], 1e-4) << c.name;
        EXPECT_NEAR(swatch.green, (*c.colour)[1], 1e-4) << c.name;
        EXPECT_NEAR(swatch.blue, (*c.colour)[2], 1e-4) << c.name;
    }
}

TEST(SwatchExchange, ReadsNamesAsUtf16)
{
    // A name ends at its first 0 or, without one, at its counted length. D83C DF4A together are
    // one character, U+1F34A; half a pair alone becomes U+FFFD, which is EF BF BD in UTF-8.
    const struct {
        const char* name;
        QByteArray nameField;
        QString expected;
    } cases[] = {
        {"terminated", utf16Name({u'R', u'e', u'd', 0}), "Red"},
        {"unterminated", utf16Name({u'R', u'e', u'd'}), "Red"},
        {"cut at the first 0", utf16Name({u'R', 0, u'x', 0}), "R"},
        {"empty", utf16Name({}), ""},
        {"a pair of surrogates", utf16Name({0xD83C, 0xDF4A, 0}), QString::fromUtf8("\xf0\x9f\x8d\x8a")},
        {"a lone high surrogate", utf16Name({u'a', 0xD83C, u'b', 0}), QString::fromUtf8("a\xef\xbf\xbd" "b")},
        {"a lone low surrogate", utf16Name({0xDF4A}), QString::fromUtf8("\xef\xbf\xbd")},
    };
    for (const auto& c : cases) {
        // The model follows the name directly, so a name read to the wrong length would spoil the
        // colour as well.
        const auto swatches = parseSwatchExchange(swatchFile(block(1, c.nameField + "Gray" + floats({0.5f})), 1));
        ASSERT_TRUE(swatches && swatches->colors.size() == 1) << c.name;
        EXPECT_EQ(swatches->colors.front().name, c.expected) << c.name;
    }
}

// A colour block that claims to run past the end still gives its colour, but nothing after it is
// read. 0xFFFFFFFA plus the 6 bytes of the header is exactly 2³², which a 32-bit sum would turn
// into 0, back at the same header.
TEST(SwatchExchange, SurvivesDamagedFiles)
{
    const QByteArray two = colourBlock("one", "Gray", {0.1f}) + colourBlock("two", "Gray", {0.2f});
    const QByteArray groupStart = block(0xC001, nameOf("Group"));
    const QByteArray groupEnd = block(0xC002, {});
    // Ends with its last float, so chopping 4 bytes removes just the blue value. The parser must
    // then drop the entry and not borrow those bytes from the next block.
    const QByteArray entry = nameOf("long") + "RGB " + floats({1, 0, 0});
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<QStringList> names; // none: not a swatch file at all
    } cases[] = {
        {"no colours", swatchFile({}, 0), QStringList()},
        {"header cut short", swatchFile({}, 0).left(11), {}},
        {"another signature", "ASEG" + swatchFile({}, 0).mid(4), {}},
        {"groups passed over", swatchFile(groupStart + two + groupEnd, 4), QStringList {"one", "two"}},
        {"fewer blocks than counted", swatchFile(two, 40), QStringList {"one", "two"}},
        {"more blocks than counted", swatchFile(two, 1), QStringList {"one"}},
        {"a block header cut short", swatchFile(two + uint16(1) + uint16(0), 3), QStringList {"one", "two"}},
        {"a block longer than its fields",
            swatchFile(block(1, entry + QByteArray(9, 'x')) + colourBlock("next", "Gray", {0}), 2),
            QStringList {"long", "next"}},
        {"a block shorter than its fields: the entry stays within it",
            swatchFile(block(1, entry.chopped(4)) + two, 3), QStringList {"one", "two"}},
        {"a block running past the end still gives its colour",
            swatchFile(two + block(1, entry, 4096), 3), QStringList {"one", "two", "long"}},
        {"a length that would wrap a 32-bit offset", swatchFile(two + block(1, entry, 0xFFFFFFFF) + two, 5),
            QStringList {"one", "two", "long"}},
        {"a length that wraps to the block's own header",
            swatchFile(two + block(0x0002, {}, 0xFFFFFFFA) + two, 6), QStringList {"one", "two"}},
    };
    for (const auto& c : cases) {
        const std::optional<Swatches> swatches = parseSwatchExchange(c.bytes);
        // An empty palette differs from no palette: a full header without blocks gives a list with
        // no colours, while 11 of its 12 bytes give no value.
        ASSERT_EQ(swatches.has_value(), c.names.has_value()) << c.name;
        if (!swatches)
            continue;
        QStringList names;
        for (const Swatches::Swatch& swatch : swatches->colors)
            names.append(swatch.name);
        EXPECT_EQ(names, *c.names) << c.name;
    }
}

TEST(SwatchExchange, ReadsNoMoreThanTenThousandBlocks)
{
    // More whole blocks than the limit, under a count of four billion, so neither the end of the
    // data nor the count can be what stops the reading at 10,000.
    const QByteArray blocks = block(1, nameOf("") + "Gray" + floats({0.5f})).repeated(10'005);
    EXPECT_EQ(parseSwatchExchange(swatchFile(blocks, 4'000'000'000))->colors.size(), 10'000);
}

TEST(SwatchExchange, GridPlacesEachColourOnItsTile)
{
    const struct {
        int count;
        QSizeF points;
        int columns;
        int rows;
    } cases[] = {
        {1, {560, 476}, 2, 1},
        {5, {200, 170}, 3, 2},
        {24, {560, 476}, 6, 4},
        {30, {560, 476}, 6, 4}, // only the first 24
    };
    for (const auto& c : cases) {
        const Swatches swatches = *parseSwatchExchange(swatchFile(rgbBlocks(c.count), c.count));
        const std::optional<QImage> picture = renderSwatchGrid(swatches, c.points, 2);
        ASSERT_TRUE(picture) << c.count;
        EXPECT_EQ(picture->size(), (c.points * 2).toSize()) << c.count;
        EXPECT_EQ(picture->devicePixelRatio(), 2);
        // With 30 colours the parser returns them all; it is the grid that stops at 24.
        for (int i = 0; i < std::min(c.count, 24); ++i) {
            const QPointF centre = tileRect(i, c.columns, c.rows, c.points).center();
            EXPECT_TRUE(nearColour(pictureColour(*picture, centre.x(), centre.y()), swatchColour(swatches.colors[i])))
                << c.count << " colours, tile " << i;
        }
        // The ground shows in the gaps and where the grid has no tile.
        const QColor ground = QColor::fromRgbF(0.11f, 0.11f, 0.12f);
        // The middle of the 3-point gap in the lower left corner.
        EXPECT_TRUE(nearColour(pictureColour(*picture, 1.5, 1.5), ground));
        if (c.count == 1) {
            // One colour still gets two columns; x = 420 falls where the second tile would be,
            // from 281.5 to 557.
            EXPECT_TRUE(nearColour(pictureColour(*picture, c.points.width() * 0.75, c.points.height() / 2), ground));
        }
    }
}

TEST(SwatchExchange, NamesShowOnUpToTwelveTiles)
{
    // Counts dark samples near the lower left corner of a white first tile, where only lettering
    // can be dark. The sampled area starts inside the tile, because the ground around it is dark
    // too.
    const auto darkPixelsOnFirstTile = [](int count, const QString& name) {
        QByteArray blocks;
        for (int i = 0; i < count; ++i)
            blocks += colourBlock(name, "RGB ", {1, 1, 1});
        const QSizeF points(560, 476);
        const QImage picture = *renderSwatchGrid(*parseSwatchExchange(swatchFile(blocks, count)), points, 2);
        if (count == 12 && !name.isEmpty())
            picture.save(artefactFolder() + "/swatch-grid-names.png");
        // 4 columns for both; 3 rows for 12, 4 for 13. The name sits 8 points in from the corner.
        const QRectF tile = tileRect(0, 4, count == 12 ? 3 : 4, points);
        int dark = 0;
        // Half-point steps match the two pixels per point, so no column of pixels is skipped.
        for (double x = tile.x() + 6; x < tile.x() + 70; x += 0.5)
            for (double y = tile.y() + 4; y < tile.y() + 30; y += 0.5)
                dark += pictureColour(picture, x, y).lightness() < 200;
        return dark;
    };
    EXPECT_GT(darkPixelsOnFirstTile(12, "Bright White Paper"), 50);
    EXPECT_EQ(darkPixelsOnFirstTile(13, "Bright White Paper"), 0);
    // The control: without a name the same tile has no dark samples, so those counted above come
    // from the lettering.
    EXPECT_EQ(darkPixelsOnFirstTile(12, ""), 0);
}

TEST(SwatchExchange, PictureSizesAtTheExtremes)
{
    // 24 colours need 7 gaps across, 21 points, so the two smaller sizes leave no room for tiles
    // at all. A picture of the size asked for must come back even so.
    const Swatches swatches = *parseSwatchExchange(swatchFile(rgbBlocks(24), 24));
    for (const QSizeF points : {QSizeF(1, 1), QSizeF(8, 7), QSizeF(30, 26)}) {
        const std::optional<QImage> picture = renderSwatchGrid(swatches, points, 2);
        ASSERT_TRUE(picture) << points.width();
        EXPECT_EQ(picture->size(), (points * 2).toSize());
    }
    // No colours, a size beyond what an image can have and a scale that is not a number each give
    // no picture.
    EXPECT_FALSE(renderSwatchGrid(Swatches(), {100, 85}, 2));
    EXPECT_FALSE(renderSwatchGrid(swatches, {1e300, 1}, 2));
    EXPECT_FALSE(renderSwatchGrid(swatches, {100, 85}, std::nan("")));
}

TEST(SwatchExchange, FilesAreReadSafely)
{
    QTemporaryDir dir;
    const QByteArray palette = swatchFile(colourBlock("Red", "RGB ", {1, 0, 0}), 1);
    const QString path = writeFile(dir.filePath("Brand.ASE"), palette);
    const std::optional<QImage> picture = renderSwatchFile(InputFile(path), {100, 85}, 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(200, 170));
    EXPECT_TRUE(renderPreview(InputFile(path), 100, 2));

    // This file parses, as a palette without colours, but there is nothing to draw.
    EXPECT_FALSE(
        renderSwatchFile(InputFile(writeFile(dir.filePath("empty.ase"), swatchFile({}, 0))), {100, 85}, 2));
    EXPECT_FALSE(
        renderSwatchFile(InputFile(writeFile(dir.filePath("text.ase"), "not a palette")), {100, 85}, 2));
    // A file far larger than any palette is refused before it is read.
    QByteArray huge = palette;
    // The sound palette stays at the front and its header counts one block, so only the size can
    // be the reason for refusal.
    huge.resize(16 * 1024 * 1024 + 1);
    EXPECT_FALSE(renderSwatchFile(InputFile(writeFile(dir.filePath("huge.ase"), huge)), {100, 85}, 2));
    EXPECT_FALSE(renderSwatchFile(InputFile(dir.filePath("missing.ase")), {100, 85}, 2));
    // Opening a fifo for reading waits for a writer, and none comes here, so a renderer that tried
    // it would hang the test.
    makeFifo(dir.filePath("pipe.ase"));
    EXPECT_FALSE(renderSwatchFile(InputFile(dir.filePath("pipe.ase")), {100, 85}, 2));
}
