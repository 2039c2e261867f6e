/*
 * Draws a specimen card for a font file: a large "Aa", a line of letters and digits, and at the
 * foot the family and style names in the application's own font. The file's bytes are loaded as
 * two raw fonts, one for each sample size. Each sample line becomes a run of positioned glyphs,
 * which the painter draws without the font being installed. An unreadable file, an invalid font or
 * a failed image gives nothing.
 */
#include "previews/Renderers.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QPainter>
#include <QRawFont>

namespace previews {

namespace {

// Font files larger than this are not read (the largest collections of CJK faces stay below).
constexpr qint64 largestFont = 64 * 1024 * 1024;

const QColor paper = QColor::fromRgbF(0.955f, 0.94f, 0.91f);
const QColor ink = QColor::fromRgbF(0.12f, 0.115f, 0.11f);

// One line of text in the file's font, cut at its end with an ellipsis to fit `limit` points (no
// limit when 0).
QGlyphRun glyphLine(const QRawFont& font, const QString& text, double limit)
{
    // Characters map straight to glyphs and are spaced by their plain advances, with no kerning or
    // ligatures.
    QList<quint32> glyphs = font.glyphIndexesForString(text);
    QList<QPointF> advances = font.advancesForGlyphIndexes(glyphs);
    const auto widthOf = [](const QList<QPointF>& steps, qsizetype count) {
        double width = 0;
        for (qsizetype index = 0; index < count; ++index)
            width += steps[index].x();
        return width;
    };
    if (limit > 0 && widthOf(advances, advances.size()) > limit) {
        QList<quint32> ellipsis = font.glyphIndexesForString(QStringLiteral("\u2026"));
        // Index 0 is the font's missing-glyph box, so three full stops stand in for the ellipsis
        // character.
        if (ellipsis.isEmpty() || ellipsis.first() == 0)
            ellipsis = font.glyphIndexesForString(QStringLiteral("..."));
        const QList<QPointF> ellipsisAdvances = font.advancesForGlyphIndexes(ellipsis);
        const double ellipsisWidth = widthOf(ellipsisAdvances, ellipsisAdvances.size());
        // Glyphs go from the end until the rest fits with the ellipsis: six advances of 10, a
        // limit of 45 and an ellipsis of 8 keep three, as 30 + 8 fits and 40 + 8 does not. At 0
        // the ellipsis stands alone, even if it is too wide.
        qsizetype kept = glyphs.size();
        while (kept > 0 && widthOf(advances, kept) + ellipsisWidth > limit)
            --kept;
        glyphs = glyphs.mid(0, kept) + ellipsis;
        advances = advances.mid(0, kept) + ellipsisAdvances;
    }
    // Each glyph starts at the sum of the advances before it: 10, 12 and 8 give 0, 10 and 22.
    QList<QPointF> positions;
    positions.reserve(glyphs.size());
    QPointF position;
    for (const QPointF& advance : advances) {
        positions.append(position);
        position += QPointF(advance.x(), 0);
    }
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

} // namespace

std::optional<QImage> renderFontSpecimen(const InputFile& file, QSize points, double scale)
{
    if (points.isEmpty() || !(scale > 0))
        return std::nullopt;
    // The font is made from these bytes alone and never added to the application's fonts.
    const std::optional<QByteArray> contents = file.contents(largestFont);
    if (!contents)
        return std::nullopt;
    const QByteArray& bytes = *contents;
    const double width = points.width();
    const double height = points.height();
    // A collection shows its first face.
    const QRawFont sample(bytes, 0.46 * height);
    const QRawFont specimen(bytes, 0.085 * height);
    if (!sample.isValid() || !specimen.isValid())
        return std::nullopt;

    // A side that cuts down to 0 pixels makes a null image, caught below.
    QImage image(QSize(int(width * scale), int(height * scale)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    // From here on the painter works in points, not pixels.
    image.setDevicePixelRatio(scale);
    image.fill(paper);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const double left = 0.08 * width;
    const double limit = width - 2 * left;
    // Baselines are given from the bottom of the picture.
    const auto baseline = [height](double fromBottom) { return height - fromBottom * height; };

    painter.setPen(ink);
    // At a height of 200 this baseline lies 200 - 0.4 * 200 = 120 below the top edge.
    painter.drawGlyphRun(QPointF(left, baseline(0.4)), glyphLine(sample, QStringLiteral("Aa"), 0));
    painter.drawGlyphRun(
        QPointF(left, baseline(0.22)), glyphLine(specimen, QStringLiteral("Hamburgefonstiv 0123"), limit));

    QString label = sample.familyName();
    if (!sample.styleName().isEmpty())
        label += QStringLiteral(" \u00b7 ") + sample.styleName();
    QFont labelFont = QGuiApplication::font();
    // Heights below 10 would round to 0, which is no valid pixel size.
    labelFont.setPixelSize(std::max(1, int(std::lround(0.05 * height))));
    QColor faded = ink;
    faded.setAlphaF(0.55f);
    painter.setPen(faded);
    painter.setFont(labelFont);
    painter.drawText(QPointF(left, baseline(0.08)), QFontMetricsF(labelFont).elidedText(label, Qt::ElideRight, limit));
    return image;
}

} // namespace previews
