#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QString>

// The tray icon, drawn in code: an open box, two folders dropping into it when files arrive.
// Shapes are point lists on an 18-unit square, scaled to whatever size the desktop's panel asks
// for; the stroke takes the panel's text colour, and the count of new files is drawn into the
// picture (a tray icon has no text beside it).
namespace trayArt {

// How far the left (a) and right (b) folders sit below their resting places, in units; negative
// is above.
struct Offsets
{
    qreal a = 0;
    qreal b = 0;

    friend bool operator==(const Offsets&, const Offsets&) = default;
};

constexpr qreal unitsPerSide = 18;
constexpr qreal lineWidth = 1.4;

// Played when the count grows from nothing: the folders fall into the empty box.
const QList<Offsets>& dropFrames();
// Played when it grows from a number above 0: the folders in the box jiggle.
const QList<Offsets>& jiggleFrames();
// The resting pictures: the empty box, and the box holding its two folders.
Offsets emptyPicture();
Offsets fullPicture();

// The open outlines of one picture, in drawing order, in units.
QList<QPolygonF> polylines(Offsets offsets);

// What the tooltip, and so the screen reader, says about the count.
QString countText(int count);
// The count as the badge shows it.
QString badgeText(int count);

// One picture `side` pixels square, with the count's badge when `count` is above 0.
QImage draw(int side, Offsets offsets, const QColor& stroke, int count);
// An icon that draws the picture at every size it is asked for.
QIcon icon(Offsets offsets, const QColor& stroke, int count);

} // namespace trayArt
