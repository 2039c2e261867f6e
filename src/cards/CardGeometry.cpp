/*
 * Pure arithmetic for laying out the deck, the card grid and the contact sheet, and for finding
 * what a dragged card is over. The functions keep no state and do not call one another, so each
 * result depends on the arguments alone. Inputs that leave nothing to lay out give an empty result
 * or a single column rather than an error.
 */
#include "cards/CardGeometry.h"

#include "model/StoredForm.h"

#include <algorithm>
#include <cmath>

namespace cards {

int deckDepthForCount(int waiting)
{
    // Up to eight cards the depth is the count itself, and a negative count gives 0. Beyond that
    // each doubling adds about one and a half edges: 16 waiting gives 8 + round(1.45) = 9, 64
    // gives 8 + round(4.35) = 12.
    if (waiting <= 8)
        return std::max(waiting, 0);
    const double grown = 8 + std::round(1.45 * std::log2(waiting / 8.0));
    return int(std::min(grown, 18.0));
}

double deckTilt(const QString& url)
{
    // The 16-bit hash wraps on purpose of its type, so the same name gives the same tilt each
    // time. A hash of 27 gives 7 / 10 + 1.5 = 2.2, made negative because 27 is odd; tilts run from
    // 1.5 to 3.4 degrees either way.
    quint16 hash = 7;
    for (const char32_t scalar : lastPathComponent(url).toUcs4())
        hash = quint16(hash * 31u + scalar);
    const double magnitude = (hash % 20) / 10.0 + 1.5;
    return hash % 2 == 1 ? -magnitude : magnitude;
}

QList<DeckEdge> deckEdges(double depth, const QSizeF& card, double canvasWidth)
{
    QList<DeckEdge> edges;
    // Written as a negation so that NaN, which fails every comparison, is turned away too.
    if (!(depth > 0) || !std::isfinite(depth))
        return edges;
    const int count = int(std::ceil(depth));
    const double height = 0.6 * card.height();
    const double base = 0.5 * card.height() + 44 + 0.5 * (0.92 * card.height());
    // The deepest edge is appended first, so drawing in list order puts nearer edges on top. A
    // depth of 2.4 gives three edges, the deepest at opacity 0.4, which lets an edge fade in as
    // the depth grows.
    for (int index = count - 1; index >= 0; --index) {
        const int step = index + 1;
        const double width = 0.92 * card.width() - 3 * step;
        const QRectF rect((canvasWidth - width) / 2, base + 3.5 * step - height, width, height);
        const double tilt = (int((unsigned(index) * 7919u) % 17u) - 8) * 0.125 * 0.9;
        edges.append({rect, tilt, std::min(depth - index, 1.0), 0.05 + 0.012 * index});
    }
    return edges;
}

Lean pendingLean(const QRectF& deck, const QRectF& slot)
{
    const QPointF delta = slot.center() - deck.center();
    // The floor of 1 avoids dividing by zero when the centres coincide. A slot 300 right and 400
    // down is 500 away, so the offset is (7.2, 9.6) and the angle 1.8.
    const double distance = std::max(std::hypot(delta.x(), delta.y()), 1.0);
    return {delta * 12 / distance, 3 * delta.x() / distance};
}

GridLayout gridLayout(double width)
{
    const double available = std::max(width - 2 * gridPadding, 0.0);
    // One spacing is added because n columns have only n - 1 gaps. A width of 800 leaves 760, and
    // 774 / 164 gives 4 columns of 179.5. A width of 300 gives one column, capped at 210 and inset
    // by 45.
    const int columns
        = std::max(1, int(std::floor((available + gridSpacing) / (gridMinimumColumn + gridSpacing))));
    const double filled = (available - (columns - 1) * gridSpacing) / columns;
    const double column = std::clamp(filled, 0.0, gridMaximumColumn);
    const double used = columns * column + (columns - 1) * gridSpacing;
    return {columns, column, gridPadding + std::max(available - used, 0.0) / 2};
}

QList<QList<FileItem>> pairRows(int start, int end, int step, const QList<FileItem>& files)
{
    QList<QList<FileItem>> rows;
    if (step <= 0 || start >= end)
        return rows;
    rows.reserve((end - start + step - 1) / step);
    for (int index = start; index < end; index += step) {
        // Only a row's start is held below `end`; its second file may lie at `end` or after it, as
        // long as the list has one.
        const qsizetype stop = std::min<qsizetype>(index + 2, files.size());
        if (index >= stop)
            break;
        rows.append(files.mid(index, stop - index));
    }
    return rows;
}

ContactSheetPlan contactSheetPlan(const FileItem& batch)
{
    ContactSheetPlan plan;
    // Only the files it shows: a batch may hold tens of thousands.
    const QList<FileItem> members = batch.firstMembers(5);
    if (members.isEmpty())
        return plan;
    plan.first = members.first();
    const QList<FileItem> small = members.mid(1, 4);
    // Three or four small files are paired into rows; one or two get a row each.
    if (small.size() >= 3) {
        plan.rows = pairRows(0, int(small.size()), 2, small);
    } else {
        for (const FileItem& file : small)
            plan.rows.append({file});
    }
    // Five files are shown, so a batch of 9 veils the fifth with a count of 4. Indexing the fifth
    // relies on firstMembers(5) giving five files whenever memberCount is at least 6.
    if (const qsizetype total = batch.memberCount(); total >= 6) {
        plan.overflowURL = members[4].url;
        plan.overflowCount = int(total - 5);
    }
    return plan;
}

QString dragTarget(const QPointF& point, const QList<SlotFrame>& slotFrames, const std::optional<QRectF>& trash)
{
    for (const SlotFrame& slot : slotFrames) {
        if (!slot.frame)
            continue;
        const QRectF grown = slot.frame->adjusted(-slotHitMargin, -slotHitMargin, slotHitMargin, slotHitMargin);
        if (grown.contains(point))
            return QStringLiteral("slot:") + stored::uuidText(slot.projectID);
    }
    if (trash && trash->adjusted(-trashHitMargin, -trashHitMargin, trashHitMargin, trashHitMargin).contains(point))
        return QStringLiteral("trash");
    return {};
}

} // namespace cards
