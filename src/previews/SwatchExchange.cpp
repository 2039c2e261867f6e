/*
 * Turns the bytes of a swatch exchange file into named sRGB colours and draws them as a grid of
 * tiles. One ByteReader walks the blocks, and each colour entry is parsed through a sub-reader, so
 * a damaged entry can neither read into the next block nor shift the walk. Components are clamped
 * to 0…1 before they are stored, and the drawing code uses them without checking again.
 */
#include "previews/SwatchExchange.h"

#include "previews/DrawnPicture.h"

#include <QPainterPath>
#include <QtEndian>

#include <bit>
#include <cmath>

namespace previews {

// The new reader views the same bytes, which must outlive it, and counts its offsets from 0.
ByteReader ByteReader::sub(quint64 length) const
{
    return ByteReader(m_bytes.sliced(qsizetype(m_offset), qsizetype(std::min(length, remaining()))));
}

std::optional<QByteArrayView> ByteReader::read(quint64 count)
{
    // Compared with what remains, not added to the offset, so a huge count cannot overflow; past
    // this test both casts fit.
    if (count > remaining())
        return std::nullopt;
    const QByteArrayView bytes = m_bytes.sliced(qsizetype(m_offset), qsizetype(count));
    m_offset += count;
    return bytes;
}

std::optional<quint16> ByteReader::readUInt16()
{
    const std::optional<QByteArrayView> bytes = read(2);
    if (!bytes)
        return std::nullopt;
    return qFromBigEndian<quint16>(bytes->data());
}

std::optional<quint32> ByteReader::readUInt32()
{
    const std::optional<QByteArrayView> bytes = read(4);
    if (!bytes)
        return std::nullopt;
    return qFromBigEndian<quint32>(bytes->data());
}

// A short span gives a shorter list, not a failure, so callers must compare its size with the
// count they asked for.
QList<double> ByteReader::readFloats(int count)
{
    QList<double> values;
    for (int i = 0; i < count; ++i) {
        if (const std::optional<quint32> bits = readUInt32())
            values.append(double(std::bit_cast<float>(*bits)));
    }
    return values;
}

std::optional<QString> ByteReader::readUtf16(quint32 units)
{
    // Widened before doubling: in 32 bits, 0x80000001 units would wrap to a request for 2 bytes.
    const std::optional<QByteArrayView> bytes = read(2 * quint64(units));
    if (!bytes)
        return std::nullopt;
    QString text;
    text.reserve(qsizetype(units));
    const auto unitAt = [&](quint32 i) { return qFromBigEndian<char16_t>(bytes->data() + 2 * i); };
    for (quint32 i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        // All the units are already consumed, so stopping here still leaves the reader at the
        // field after the name.
        if (unit == 0)
            break;
        if (QChar::isHighSurrogate(unit) && i + 1 < units && QChar::isLowSurrogate(unitAt(i + 1))) {
            text.append(QChar(unit));
            text.append(QChar(unitAt(++i)));
        } else if (QChar::isSurrogate(unit)) {
            text.append(QChar(QChar::ReplacementCharacter));
        } else {
            text.append(QChar(unit));
        }
    }
    return text;
}

// Goes from Lab to D50 XYZ, by matrix to linear RGB, then through the sRGB curve. L 100 with a and
// b 0 gives 0.9642, 1, 0.8249 and comes out as about 1 in each component.
std::array<double, 3> labToSRGB(double l, double a, double b)
{
    const double fy = (l + 16) / 116;
    const double fx = fy + a / 500;
    const double fz = fy - b / 200;
    const auto inverse = [](double t) {
        const double cube = t * t * t;
        // Dark values take the straight line: L 0 gives t = 16/116, which becomes exactly 0.
        return cube > 0.008856 ? cube : (t - 16.0 / 116) / 7.787;
    };
    const double x = 0.9642 * inverse(fx);
    const double y = inverse(fy);
    const double z = 0.8249 * inverse(fz);
    const auto encoded = [](double v) {
        // Negative values, from colours outside sRGB, take the linear branch and stay negative
        // until the caller clamps them.
        return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(std::max(v, 0.0), 1 / 2.4) - 0.055;
    };
    return {encoded(3.1338561 * x - 1.6168667 * y - 0.4906146 * z),
        encoded(-0.9787684 * x + 1.9161415 * y + 0.033454 * z),
        encoded(0.0719453 * x - 0.2289914 * y + 1.4052427 * z)};
}

namespace {

// Not-a-number becomes 0 before the clamp, so that no such value reaches a picture.
double unitComponent(double value)
{
    // std::clamp would hand NaN back, as both its comparisons are false.
    if (std::isnan(value))
        return 0;
    return std::clamp(value, 0.0, 1.0);
}

// Results may lie outside 0…1. An unknown model or too few floats gives nothing, which drops the
// entry.
std::optional<std::array<double, 3>> swatchColour(QByteArrayView model, ByteReader& reader)
{
    const auto values = [&](int count) -> std::optional<QList<double>> {
        QList<double> floats = reader.readFloats(count);
        return floats.size() == count ? std::optional(std::move(floats)) : std::nullopt;
    };
    // Model tags are compared as four bytes, so the padding space counts.
    if (model == "RGB ") {
        const auto v = values(3);
        return v ? std::optional(std::array {(*v)[0], (*v)[1], (*v)[2]}) : std::nullopt;
    }
    if (model == "CMYK") {
        const auto v = values(4);
        if (!v)
            return std::nullopt;
        // Plain arithmetic without a colour profile: 0, 0.5, 1 with black 0.2 gives 0.8, 0.4, 0.
        const double black = 1 - (*v)[3];
        return std::array {(1 - (*v)[0]) * black, (1 - (*v)[1]) * black, (1 - (*v)[2]) * black};
    }
    if (model == "Gray") {
        const auto v = values(1);
        return v ? std::optional(std::array {(*v)[0], (*v)[0], (*v)[0]}) : std::nullopt;
    }
    if (model == "LAB ") {
        const auto v = values(3);
        if (!v)
            return std::nullopt;
        // Lightness is stored as 0…1 by some writers and 0…100 by others.
        const double lightness = (*v)[0] <= 1 ? (*v)[0] * 100 : (*v)[0];
        // A stored 0.5 becomes 50 and a stored 50 stays; exactly 1 becomes 100.
        return labToSRGB(lightness, (*v)[1], (*v)[2]);
    }
    return std::nullopt;
}

} // namespace

// The fields have no markers, so they must be read in this order; bytes left over in the block are
// ignored.
std::optional<Swatches::Swatch> parseSwatchColorEntry(ByteReader& reader)
{
    const std::optional<quint16> nameLength = reader.readUInt16();
    if (!nameLength)
        return std::nullopt;
    std::optional<QString> name = reader.readUtf16(*nameLength);
    if (!name)
        return std::nullopt;
    const std::optional<QByteArrayView> model = reader.read(4);
    if (!model)
        return std::nullopt;
    const std::optional<std::array<double, 3>> colour = swatchColour(*model, reader);
    if (!colour)
        return std::nullopt;
    return Swatches::Swatch {std::move(*name), unitComponent((*colour)[0]), unitComponent((*colour)[1]),
        unitComponent((*colour)[2])};
}

std::optional<Swatches> parseSwatchExchange(QByteArrayView bytes)
{
    ByteReader reader(bytes);
    const std::optional<QByteArrayView> signature = reader.read(4);
    if (!signature || *signature != "ASEF")
        return std::nullopt;
    // The version numbers are read to step past them and must be present, but their values are not
    // checked.
    const std::optional<quint16> major = reader.readUInt16();
    const std::optional<quint16> minor = reader.readUInt16();
    const std::optional<quint32> blockCount = reader.readUInt32();
    if (!major || !minor || !blockCount)
        return std::nullopt;
    Swatches swatches;
    constexpr quint16 colourEntry = 0x0001;
    for (quint32 block = 0; block < std::min(*blockCount, maxSwatchBlocks); ++block) {
        const std::optional<quint16> type = reader.readUInt16();
        const std::optional<quint32> length = type ? reader.readUInt32() : std::nullopt;
        // A cut-off block header ends the walk and keeps the colours found so far.
        if (!length)
            break;
        // Offsets are 64-bit, so no stated length can wrap them back into the file.
        const quint64 bodyStart = reader.offset();
        if (*type == colourEntry) {
            // The entry sees its own block and nothing after it.
            ByteReader body = reader.sub(*length);
            if (std::optional<Swatches::Swatch> swatch = parseSwatchColorEntry(body))
                swatches.colors.append(std::move(*swatch));
        }
        // Tested after parsing, so a last block that overstates its length still yields its colour
        // when the fields are there.
        if (*length > reader.remaining())
            break; // the block runs past the end: nothing follows it
        // Moves by the stated length, not by what the entry used, which also skips blocks of other
        // types.
        reader.seek(bodyStart + *length);
    }
    return swatches;
}

std::optional<QImage> renderSwatchGrid(const Swatches& swatches, QSizeF points, double scale)
{
    const qsizetype count = std::min<qsizetype>(swatches.colors.size(), 24);
    if (count == 0)
        return std::nullopt;
    DrawnPicture picture(points, scale, QColor::fromRgbF(0.11f, 0.11f, 0.12f));
    // A picture that can be made has sides in proportion, so the grid below stays small.
    if (!picture.isValid())
        return std::nullopt;
    const double w = points.width();
    const double h = points.height();
    // Follows the picture's proportions to keep tiles roughly square: 12 colours on 160 by 90 give
    // √21.3, so 5 columns and 3 rows.
    const int columns = std::max(1, int(std::ceil(std::sqrt(w / h * double(count)))));
    const int rows = int((count + columns - 1) / columns);
    constexpr double gap = 3;
    // However small the picture, no tile is drawn below one point.
    const double tileWidth = std::max(1.0, (w - gap * (columns + 1)) / columns);
    const double tileHeight = std::max(1.0, (h - gap * (rows + 1)) / rows);

    const QFont font = picture.labelFont(std::min(0.045 * h, 0.13 * tileHeight));
    const bool named = count <= 12;
    for (qsizetype i = 0; i < count; ++i) {
        const Swatches::Swatch& swatch = swatches.colors[i];
        const qsizetype column = i % columns;
        const qsizetype row = i / columns; // from the top
        const double x = gap + double(column) * (tileWidth + gap);
        // This y grows upwards: with h 200 and tiles 50 high, row 0 starts at 147 and ends 3 below
        // the top.
        const double y = h - double(row + 1) * (tileHeight + gap);
        QPainterPath tile;
        tile.addRoundedRect(picture.rect(x, y, tileWidth, tileHeight), 6, 6);
        picture.painter().fillPath(tile, QColor::fromRgbF(float(swatch.red), float(swatch.green), float(swatch.blue)));
        if (!named || swatch.name.isEmpty())
            continue;
        // Weighted by perceived brightness: full yellow reaches 0.886 and gets dark ink, full blue
        // 0.114 and light ink.
        const double luminance = 0.299 * swatch.red + 0.587 * swatch.green + 0.114 * swatch.blue;
        const QColor ink = luminance > 0.6 ? QColor::fromRgbF(0, 0, 0, 0.65f) : QColor::fromRgbF(1, 1, 1, 0.8f);
        picture.drawText(swatch.name, font, ink, x + 8, y + 8, tileWidth - 16);
    }
    return picture.finish();
}

} // namespace previews
