#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QPolygonF>
#include <QRectF>
#include <QString>

// The tray icon, drawn in code: an open box, two folders dropping into it when files arrive.
// Shapes are point lists on an 18-unit square, scaled to whatever size the desktop's panel asks
// for; the stroke takes the panel's text colour. A tray slot is square and holds no text of its
// own, so while files wait the picture moves to the left of the slot and the count stands in
// digits to its right, never over the picture.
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
// The count as the icon shows it.
QString badgeText(int count);

// Where a slot `side` pixels square puts the picture and the count.
struct Placement
{
    qreal scale = 1; // pixels per unit of the picture
    QPointF origin; // where the picture's top left corner lands, in pixels
    QRectF picture; // the part of the slot the picture's strokes may take, in pixels
    QRectF count; // the digits' box, in pixels; empty without a count
    int fontSize = 0; // the digits' pixel size
};
Placement place(int side, int count);

// One picture `side` pixels square, with the count beside it when `count` is above 0.
QImage draw(int side, Offsets offsets, const QColor& stroke, int count);
// An icon that draws the picture at every size it is asked for.
QIcon icon(Offsets offsets, const QColor& stroke, int count);

} // namespace trayArt
