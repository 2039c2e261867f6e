#pragma once

#include "model/FileItem.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>

#include <optional>

// The arithmetic of the deck, the grid, the contact sheet and card dragging, kept apart from the
// views so it can be tested without a window. Lengths are in points.
namespace cards {

inline constexpr QSizeF cardSize {380, 460};
inline constexpr int visibleDeckCards = 3;

// How many edges the deck draws behind its cards for `waiting` cards: one per card up to eight,
// then growing with the logarithm of the count, never more than eighteen.
int deckDepthForCount(int waiting);

// The fixed tilt of a card behind the front card, in degrees, from its file name alone.
double deckTilt(const QString& url);

// One drawn deck edge, deepest last: its rectangle in a canvas `canvasWidth` wide whose top is the
// card's top, its tilt in degrees and its opacity at the given (possibly fractional) depth.
struct DeckEdge
{
    QRectF rect;
    double tilt = 0;
    double opacity = 1;
    double shade = 0; // opacity of the black laid over the edge's fill
};
QList<DeckEdge> deckEdges(double depth, const QSizeF& card, double canvasWidth);
// The canvas is as wide as the card and this much higher.
inline constexpr double deckEdgesExtraHeight = 140;

// The front card's lean towards the slot of the project waiting for a subfolder key.
struct Lean
{
    QPointF offset;
    double angle = 0; // degrees, clockwise

    friend bool operator==(const Lean&, const Lean&) = default;
};
Lean pendingLean(const QRectF& deck, const QRectF& slot);

// An adaptive grid: as many columns of at least the minimum width as fit, widened to fill the
// row up to the maximum width, the columns centred.
struct GridLayout
{
    int columns = 1;
    double columnWidth = 0;
    double leftInset = 0; // from the grid's left edge to the first column

    friend bool operator==(const GridLayout&, const GridLayout&) = default;
};
inline constexpr double gridMinimumColumn = 150;
inline constexpr double gridMaximumColumn = 210;
inline constexpr double gridSpacing = 14;
inline constexpr double gridPadding = 20;
GridLayout gridLayout(double width);

// Consecutive rows of at most two files, starting at `start`, `start + step`, … below `end`.
QList<QList<FileItem>> pairRows(int start, int end, int step, const QList<FileItem>& files);

// What a batch's contact sheet shows: the first file large, up to four more small in rows, the
// last small tile veiled with the count of the files that do not fit.
struct ContactSheetPlan
{
    std::optional<FileItem> first;
    QList<QList<FileItem>> rows;
    std::optional<QString> overflowURL;
    int overflowCount = 0;
};
ContactSheetPlan contactSheetPlan(const FileItem& batch);

// Where a dragged card is over: a slot (first in slot order wins), else the Trash, else nothing.
struct SlotFrame
{
    QUuid projectID;
    std::optional<QRectF> frame;
};
inline constexpr double slotHitMargin = 14;
inline constexpr double trashHitMargin = 24;
// The anchor's key ("slot:<UUID>" or "trash"), or empty for no target.
QString dragTarget(const QPointF& point, const QList<SlotFrame>& slotFrames, const std::optional<QRectF>& trash);

} // namespace cards
