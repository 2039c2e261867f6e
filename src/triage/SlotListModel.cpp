/*
 * Answers the slot bar's questions about its rows: data picks one field of the entry at a row,
 * roleNames gives the names delegates bind to, and keyOf supplies the identity by which the base
 * class tells entries apart.
 */
#include "triage/SlotListModel.h"

#include "model/StoredForm.h"

QVariant SlotListModel::data(const QModelIndex& index, int role) const
{
    // Invalid indexes, and those with a parent, get an empty value, so the row below is within the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SlotEntry& entry = items()[index.row()];
    switch (role) {
    case ProjectIDRole:
        return stored::uuidText(entry.projectID);
    case NumberRole:
        return entry.number;
    case Qt::DisplayRole:
    case NameRole:
        return entry.name;
    case ColorIndexRole:
        return entry.colorIndex;
    case RootPathRole:
        return entry.rootPath;
    case MissingDriveRole:
        return entry.missingDrive;
    case IsOffloadingRole:
        return entry.isOffloading;
    case CountRole:
        return entry.count;
    case BumpRole:
        return entry.bump;
    case RecentKindsRole:
        return entry.recentKinds;
    case RecentPicturesRole:
        return entry.recentPictures;
    default:
        return {};
    }
}

QHash<int, QByteArray> SlotListModel::roleNames() const
{
    // A role added to the enum needs an entry here as well as a case in data.
    return {{ProjectIDRole, "projectID"}, {NumberRole, "number"}, {NameRole, "name"},
        {ColorIndexRole, "colorIndex"}, {RootPathRole, "rootPath"}, {MissingDriveRole, "missingDrive"},
        {IsOffloadingRole, "isOffloading"}, {CountRole, "count"}, {BumpRole, "bump"},
        {RecentKindsRole, "recentKinds"}, {RecentPicturesRole, "recentPictures"}};
}

QString SlotListModel::keyOf(const SlotEntry& entry) const
{
    // The project, not the slot number, is the key, since numbers shift when slots move.
    return stored::uuidText(entry.projectID);
}
