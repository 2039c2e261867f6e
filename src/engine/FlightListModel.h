#pragma once

#include "engine/KeyedListModel.h"
#include "engine/TriageRecords.h"

#include <QVariantMap>

// The flights of a sorting model, in the order they were started, keyed by the flight's id.
class FlightListModel : public KeyedListModel<Flight>
{
    Q_OBJECT

public:
    enum Role {
        FlightIDRole = Qt::UserRole + 1,
        ItemRole, // the flying card (see cardMap)
        CardRole, // anchor maps: {kind, key, url, projectID}
        TargetRole,
        IsReturnRole,
        DelayRole,
        DragFrameRole, // a rectangle, or undefined
        CountsAtRole, // an anchor map, or undefined
        StartsLeaningRole,
        MergeRole, // {original, kind, stamp, from}, or undefined
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const Flight& flight) const override;
};

QVariantMap anchorMap(const FlightAnchor& anchor);
