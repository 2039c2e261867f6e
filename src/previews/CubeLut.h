#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// Colour look-up tables read from .cube text, and the before-and-after picture of one. Nothing
// here reads a file or needs more than QtCore and QtGui, so the parser can be built and fuzzed on
// its own.

namespace previews {

// Red, green and blue.
using LutColour = std::array<double, 3>;

struct Lut {
    // The largest tables read: 65 points per axis (3D) or 65,536 levels (1D).
    static constexpr int maxSize3D = 65;
    static constexpr int maxSize1D = 65536;

    std::optional<QString> title; // never empty
    int size = 0; // points per axis (3D) or levels (1D); at least 2
    bool is3D = true;
    LutColour domainMin {0, 0, 0};
    LutColour domainMax {1, 1, 1};
    // The output colours in file order. 3D: the grid point (r, g, b) is entry r + g·size + b·size²,
    // red varying fastest. 1D: entry i is the output for input level i of each channel alone.
    QList<LutColour> table;

    // The table's output for a colour, interpolated between its grid points; inputs outside the
    // domain take the nearest edge. Not clamped.
    LutColour lookup(const LutColour& colour) const;
};

// The bytes of a .cube file as text: UTF-8, a leading byte order mark dropped; nothing when they
// are not valid UTF-8.
std::optional<QString> cubeText(const QByteArray& bytes);

// The table a .cube text holds; nothing when the text breaks its rules (no lines, a data line
// without exactly three numbers, a size out of range, more or fewer entries than the size asks).
// Size lines may stand anywhere, the last one counting; reading stops at the first entry beyond
// the largest table, so a long file costs no more than that.
std::optional<Lut> parseCubeLut(QStringView text);

// The colour chart, `points` in size at `scale` pixels per point (its device pixel ratio): hues
// across, paler and darker downwards, a black-to-white ramp along its lowest quarter; passed
// through the table when one is given. Opaque. Nothing when the image can't be made.
std::optional<QImage> lutChartImage(const Lut* lut, QSizeF points, double scale);

// The card picture of a table: the chart as it is under "Original" and through the table under
// `title`. Nothing when it can't be made.
std::optional<QImage> renderLutPreview(const Lut& lut, const QString& title, QSizeF points, double scale);

} // namespace previews
