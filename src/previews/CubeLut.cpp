#include "previews/CubeLut.h"

#include "previews/DrawnPicture.h"

#include <QPainterPath>
#include <QStringDecoder>
#include <QVarLengthArray>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace previews {

namespace {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case 0x0B: // vertical tab
    case 0x0C: // form feed
    case 0x85: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmedLine(QStringView line)
{
    while (!line.isEmpty() && isHorizontalSpace(line.front()))
        line = line.sliced(1);
    while (!line.isEmpty() && isHorizontalSpace(line.back()))
        line.chop(1);
    return line;
}

// Calls `visit` with each token of a line (the pieces between spaces; tabs are no separators)
// until it returns false.
template<typename Visit> void forEachToken(QStringView line, Visit&& visit)
{
    qsizetype start = 0;
    while (start < line.size()) {
        if (line[start] == u' ') {
            ++start;
            continue;
        }
        qsizetype end = line.indexOf(u' ', start);
        if (end < 0)
            end = line.size();
        if (!visit(line.sliced(start, end - start)))
            return;
        start = end;
    }
}

// The token's characters when they are all ASCII, with one leading plus sign dropped (the
// standard conversions take a minus sign only).
std::optional<QVarLengthArray<char, 32>> asciiNumeral(QStringView token)
{
    if (token.startsWith(u'+')) {
        token = token.sliced(1);
        if (token.startsWith(u'+') || token.startsWith(u'-'))
            return std::nullopt;
    }
    QVarLengthArray<char, 32> characters;
    characters.reserve(token.size());
    for (QChar c : token) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
        characters.append(char(c.unicode()));
    }
    return characters;
}

// A finite number in plain decimal or exponent form with an optional sign. Words for infinity and
// not-a-number, hexadecimal forms and values out of range are no numbers.
std::optional<double> cubeNumber(QStringView token)
{
    const auto characters = asciiNumeral(token);
    if (!characters || characters->isEmpty())
        return std::nullopt;
    const char* begin = characters->constData();
    const char* end = begin + characters->size();
    double value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error != std::errc() || stop != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A decimal integer with an optional sign; 0 when the token is none (or out of range).
qint64 cubeInteger(QStringView token)
{
    const auto characters = asciiNumeral(token);
    if (!characters || characters->isEmpty())
        return 0;
    const char* begin = characters->constData();
    const char* end = begin + characters->size();
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    return error == std::errc() && stop == end ? value : 0;
}

// The three numbers among the tokens; nothing unless exactly three of them are numbers.
std::optional<LutColour> cubeTriple(QStringView tokens)
{
    LutColour triple {};
    int count = 0;
    forEachToken(tokens, [&](QStringView token) {
        if (const std::optional<double> number = cubeNumber(token)) {
            if (count == 3) {
                ++count;
                return false;
            }
            triple[count++] = *number;
        }
        return true;
    });
    return count == 3 ? std::optional(triple) : std::nullopt;
}

QStringView firstToken(QStringView line)
{
    const qsizetype space = line.indexOf(u' ');
    return space < 0 ? line : line.first(space);
}

QStringView lastToken(QStringView line)
{
    while (line.endsWith(u' '))
        line.chop(1);
    return line.sliced(line.lastIndexOf(u' ') + 1);
}

// The most entries any table may have, whatever its size line says.
constexpr qsizetype mostEntries = qsizetype(Lut::maxSize3D) * Lut::maxSize3D * Lut::maxSize3D;
static_assert(mostEntries >= Lut::maxSize1D);

// The entries a size asks for; none for a size out of range.
qsizetype entriesAsked(qint64 size, bool is3D)
{
    if (size < 2 || size > (is3D ? Lut::maxSize3D : Lut::maxSize1D))
        return -1;
    return is3D ? qsizetype(size * size * size) : qsizetype(size);
}

double clampedUnit(double value)
{
    if (!(value > 0))
        return 0;
    return std::min(value, 1.0);
}

LutColour lerp(const LutColour& a, const LutColour& b, double t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
}

LutColour chartColour(double u, double v)
{
    if (v > 0.75)
        return {u, u, u};
    const double saturation = 1 - 0.8 * v;
    const double value = 1 - 0.35 * v;
    const double h6 = 6 * u;
    const double f = h6 - std::floor(h6);
    const double p = value * (1 - saturation);
    const double q = value * (1 - saturation * f);
    const double t = value * (1 - saturation * (1 - f));
    switch (int(std::floor(h6)) % 6) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

} // namespace

std::optional<QString> cubeText(const QByteArray& bytes)
{
    // Stateless, so that a sequence cut off at the end counts as an error too.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<Lut> parseCubeLut(QStringView text)
{
    Lut lut;
    QString title;
    qint64 size = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !isLineBreak(text[end]))
            ++end;
        const QStringView line = trimmedLine(text.sliced(start, end - start));
        start = end + 1;
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'#'))
            continue;
        if (line.front().isLetter()) {
            const QStringView keyword = firstToken(line);
            if (keyword == u"TITLE") {
                QStringView value = line.sliced(5);
                while (!value.isEmpty() && (value.front() == u'"' || value.front() == u' '))
                    value = value.sliced(1);
                while (!value.isEmpty() && (value.back() == u'"' || value.back() == u' '))
                    value.chop(1);
                title = value.toString();
            } else if (keyword == u"LUT_3D_SIZE" || keyword == u"LUT_1D_SIZE") {
                size = cubeInteger(lastToken(line));
                lut.is3D = keyword == u"LUT_3D_SIZE";
            } else if (keyword == u"DOMAIN_MIN" || keyword == u"DOMAIN_MAX") {
                if (const std::optional<LutColour> domain = cubeTriple(line.sliced(keyword.size())))
                    (keyword == u"DOMAIN_MIN" ? lut.domainMin : lut.domainMax) = *domain;
            }
            continue;
        }
        const std::optional<LutColour> entry = cubeTriple(line);
        if (!entry)
            return std::nullopt;
        // A size line further down may still replace the one read so far, so only the bound of
        // every table holds here. Stopping at the first entry beyond it keeps a huge file from
        // being read to its end.
        if (lut.table.size() >= mostEntries)
            return std::nullopt;
        lut.table.append(*entry);
    }
    // A text without lines, without a usable size, or with other than the entries its last size
    // line asks for fails here.
    const qsizetype asked = entriesAsked(size, lut.is3D);
    if (asked < 0 || lut.table.size() != asked)
        return std::nullopt;
    lut.size = int(size);
    if (!title.isEmpty())
        lut.title = title;
    return lut;
}

LutColour Lut::lookup(const LutColour& colour) const
{
    if (size < 2 || size > (is3D ? maxSize3D : maxSize1D)
        || table.size() != (is3D ? qsizetype(size) * size * size : size))
        return colour; // not a table parseCubeLut made
    std::array<int, 3> cell {};
    LutColour fraction {};
    for (int channel = 0; channel < 3; ++channel) {
        const double span = std::max(domainMax[channel] - domainMin[channel], 0.000000001);
        const double position = clampedUnit((colour[channel] - domainMin[channel]) / span) * (size - 1);
        cell[channel] = std::min(int(position), size - 2);
        fraction[channel] = position - cell[channel];
    }
    if (!is3D) {
        LutColour result {};
        for (int channel = 0; channel < 3; ++channel) {
            const double low = table[cell[channel]][channel];
            const double high = table[cell[channel] + 1][channel];
            result[channel] = (1 - fraction[channel]) * low + fraction[channel] * high;
        }
        return result;
    }
    const auto at = [&](int r, int g, int b) -> const LutColour& {
        return table[qsizetype(r) + qsizetype(g) * size + qsizetype(b) * size * size];
    };
    const auto [i, j, k] = cell;
    const LutColour c00 = lerp(at(i, j, k), at(i + 1, j, k), fraction[0]);
    const LutColour c10 = lerp(at(i, j + 1, k), at(i + 1, j + 1, k), fraction[0]);
    const LutColour c01 = lerp(at(i, j, k + 1), at(i + 1, j, k + 1), fraction[0]);
    const LutColour c11 = lerp(at(i, j + 1, k + 1), at(i + 1, j + 1, k + 1), fraction[0]);
    return lerp(lerp(c00, c10, fraction[1]), lerp(c01, c11, fraction[1]), fraction[2]);
}

std::optional<QImage> lutChartImage(const Lut* lut, QSizeF points, double scale)
{
    const double width = std::floor(points.width() * scale);
    const double height = std::floor(points.height() * scale);
    if (!(width >= 1 && height >= 1 && width <= 16384 && height <= 16384))
        return std::nullopt;
    QImage image(int(width), int(height), QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    const int columns = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const double v = double(y) / image.height();
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < columns; ++x) {
            const double u = columns < 2 ? 0 : double(x) / (columns - 1);
            LutColour colour = chartColour(u, v);
            if (lut)
                colour = lut->lookup(colour);
            row[x] = qRgb(componentByte(colour[0]), componentByte(colour[1]), componentByte(colour[2]));
        }
    }
    image.setDevicePixelRatio(scale);
    return image;
}

std::optional<QImage> renderLutPreview(const Lut& lut, const QString& title, QSizeF points, double scale)
{
    const double w = points.width();
    const double h = points.height();
    const double margin = 0.07 * w;
    const QSizeF chart(w - 2 * margin, 0.3 * h);
    const std::optional<QImage> plain = lutChartImage(nullptr, chart, scale);
    const std::optional<QImage> graded = lutChartImage(&lut, chart, scale);
    if (!plain || !graded)
        return std::nullopt;

    DrawnPicture picture(points, scale, QColor::fromRgbF(0.11f, 0.11f, 0.12f));
    if (!picture.isValid())
        return std::nullopt;
    QPainter& painter = picture.painter();
    const auto drawChart = [&](const QImage& image, double y) {
        const QRectF area = picture.rect(margin, y, chart.width(), chart.height());
        QPainterPath rounded;
        rounded.addRoundedRect(area, 10, 10);
        painter.setClipPath(rounded);
        painter.drawImage(area, image);
        painter.setClipping(false);
    };
    drawChart(*plain, 0.55 * h);
    drawChart(*graded, 0.12 * h);

    const QFont font = picture.labelFont(0.05 * h);
    const QColor label = QColor::fromRgbF(1, 1, 1, 0.7f);
    picture.drawText(QStringLiteral("Original"), font, label, margin, 0.55 * h + chart.height() + 0.03 * h);
    picture.drawText(title, font, label, margin, 0.12 * h + chart.height() + 0.03 * h, chart.width());
    return picture.finish();
}

} // namespace previews
