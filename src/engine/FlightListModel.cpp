/*
 * Turns flights into values that views read by role name: the flying card, its anchors and its
 * merge are built as plain maps on each `data` call. Optional parts that are missing come out as
 * an invalid QVariant, which QML sees as undefined, so a view can tell them from empty values.
 */
#include "engine/FlightListModel.h"

#include "engine/CardListModel.h"
#include "model/StoredForm.h"

namespace {

QString kindName(FlightAnchor::Kind kind)
{
    switch (kind) {
    case FlightAnchor::Kind::cell:
        return QStringLiteral("cell");
    case FlightAnchor::Kind::slot:
        return QStringLiteral("slot");
    case FlightAnchor::Kind::fan:
        return QStringLiteral("fan");
    case FlightAnchor::Kind::deck:
        return QStringLiteral("deck");
    case FlightAnchor::Kind::trash:
        return QStringLiteral("trash");
    }
    // The switch has no default case, so compilers can warn about a kind it leaves out; such a
    // kind gets an empty name.
    return {};
}

QVariant optionalAnchor(const std::optional<FlightAnchor>& anchor)
{
    return anchor ? QVariant(anchorMap(*anchor)) : QVariant();
}

} // namespace

QVariantMap anchorMap(const FlightAnchor& anchor)
{
    // Each kind yields the same four keys. `projectID` is filled in for slots and fans only and is
    // an empty string otherwise.
    return {{"kind", kindName(anchor.kind)}, {"key", anchor.key()}, {"url", anchor.url},
        {"projectID",
            anchor.kind == FlightAnchor::Kind::slot || anchor.kind == FlightAnchor::Kind::fan
                ? stored::uuidText(anchor.projectID)
                : QString()}};
}

QString FlightListModel::keyOf(const Flight& flight) const
{
    // The same text that FlightIDRole gives, so an id read by a view works as a key.
    return stored::uuidText(flight.id);
}

QVariant FlightListModel::data(const QModelIndex& index, int role) const
{
    // Keeps the row lookup below in range; a valid parent is refused because rows of a list have
    // no children.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Flight& flight = items()[index.row()];
    switch (role) {
    case FlightIDRole:
        return stored::uuidText(flight.id);
    case ItemRole:
        return cardMap(flight.item);
    case CardRole:
        return anchorMap(flight.card);
    case TargetRole:
        return anchorMap(flight.target);
    case IsReturnRole:
        return flight.isReturn;
    case DelayRole:
        return flight.delay;
    case DragFrameRole:
        return flight.dragFrame ? QVariant(*flight.dragFrame) : QVariant();
    case CountsAtRole:
        return optionalAnchor(flight.countsAt);
    case StartsLeaningRole:
        return flight.startsLeaning;
    case MergeRole:
        if (!flight.merge)
            return {};
        // `from` can be undefined even when there is a merge.
        return QVariantMap {{"original", flight.merge->original},
            {"kind", fileKind::rawValue(flight.merge->kind)}, {"stamp", flight.merge->stamp},
            {"from", optionalAnchor(flight.merge->from)}};
    default:
        return {};
    }
}

QHash<int, QByteArray> FlightListModel::roleNames() const
{
    return {{FlightIDRole, "flightID"}, {ItemRole, "item"}, {CardRole, "card"}, {TargetRole, "target"},
        {IsReturnRole, "isReturn"}, {DelayRole, "delay"}, {DragFrameRole, "dragFrame"},
        {CountsAtRole, "countsAt"}, {StartsLeaningRole, "startsLeaning"}, {MergeRole, "merge"}};
}
