/*
 * Serves the sidebar's sources, projects and volumes to the views as three list models. Each reads
 * its rows from the KeyedListModel base, answers data by role and supplies the base with a key for
 * each row through keyOf. Projects take one step more: projectRowData first boils a project, its
 * slot and the state of its drive down to a flat row, which ProjectListModel then only formats.
 */
#include "shell/sidebar/SidebarLists.h"

#include "cards/DesignPalette.h"
#include "model/StoredForm.h"

// Sources

QVariant SourceListModel::data(const QModelIndex& index, int role) const
{
    // Checks that the index belongs to this model, is in range and has no parent before its row is
    // used to index items(). The other two models guard data the same way.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Source& source = items()[index.row()];
    switch (role) {
    case SourceIDRole:
        return stored::uuidText(source.id);
    case NameRole:
    case Qt::DisplayRole:
        return source.name;
    case SymbolRole:
        return source.symbol;
    case PathRole:
        return source.path;
    default:
        return {};
    }
}

QHash<int, QByteArray> SourceListModel::roleNames() const
{
    // QML delegates bind to these names, so a change here must be made in the delegates as well.
    return {{SourceIDRole, "sourceID"}, {NameRole, "name"}, {SymbolRole, "symbol"}, {PathRole, "path"}};
}

QString SourceListModel::keyOf(const Source& source) const
{
    // The same text as the sourceID role, so the key and the id a view holds can be compared
    // directly.
    return stored::uuidText(source.id);
}

// Projects

ProjectRowData projectRowData(
    const Project& project, const QList<Project>& slotted, const MountedTable& mounted)
{
    ProjectRowData row;
    row.id = project.id;
    row.name = project.name;
    row.colorIndex = project.colorIndex;
    row.isPinned = project.isPinned;
    // indexOf returns -1 for a project that is not in the list, which becomes slot 0; the first
    // entry becomes slot 1. As whole projects are compared, an outdated copy in slotted is not
    // found and also gives 0.
    row.slot = int(slotted.indexOf(project)) + 1;
    // Offloading is tested first and ends the work: the row names the volume the project went to,
    // statusIsDrive stays false and the project's location is not looked up.
    if (project.offloaded) {
        row.status = QStringLiteral("On ") + project.offloaded->volumeName;
        row.isAvailable = false;
        return row;
    }
    const ProjectLocation location = projectLocation(project, mounted);
    if (!location.isAvailable()) {
        // A drive called "Backup" gives "Backup not connected". An available project skips this
        // block and keeps an empty status.
        row.status = location.driveName() + QStringLiteral(" not connected");
        row.statusIsDrive = true;
        row.isAvailable = false;
    }
    return row;
}

QVariant ProjectListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ProjectRowData& row = items()[index.row()];
    switch (role) {
    case ProjectIDRole:
        return stored::uuidText(row.id);
    case NameRole:
    case Qt::DisplayRole:
        return row.name;
    case ProjectColorRole:
        return design::projectColor(row.colorIndex);
    case SlotRole:
        return row.slot;
    case StatusRole:
        return row.status;
    case StatusIsDriveRole:
        return row.statusIsDrive;
    case RowOpacityRole:
        // Offloaded projects and those on a missing drive are dimmed alike, but stay in the list.
        return row.isAvailable ? 1.0 : 0.6;
    case IsPinnedRole:
        return row.isPinned;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectListModel::roleNames() const
{
    return {
        {ProjectIDRole, "projectID"},
        {NameRole, "name"},
        {ProjectColorRole, "projectColor"},
        {SlotRole, "slot"},
        {StatusRole, "status"},
        {StatusIsDriveRole, "statusIsDrive"},
        {RowOpacityRole, "rowOpacity"},
        {IsPinnedRole, "isPinned"},
    };
}

QString ProjectListModel::keyOf(const ProjectRowData& row) const
{
    // Keyed by id, so a project that is renamed or changes colour still counts as the same row.
    return stored::uuidText(row.id);
}

// Volumes

QVariant VolumeListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Volume& volume = items()[index.row()];
    switch (role) {
    case VolumeIDRole:
        return volume.id;
    case NameRole:
    case Qt::DisplayRole:
        return volume.name;
    case SymbolRole:
        // These are symbol names, not text for display; a volume that is not removable gets the
        // connected drive.
        return volume.isRemovable ? QStringLiteral("externaldrive")
                                  : QStringLiteral("externaldrive.connected.to.line.below");
    default:
        return {};
    }
}

QHash<int, QByteArray> VolumeListModel::roleNames() const
{
    return {{VolumeIDRole, "volumeID"}, {NameRole, "name"}, {SymbolRole, "symbol"}};
}

QString VolumeListModel::keyOf(const Volume& volume) const
{
    // A volume's id is already text, so it serves as key and as volumeID without conversion.
    return volume.id;
}
