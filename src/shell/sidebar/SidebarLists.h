#pragma once

#include "engine/KeyedListModel.h"
#include "model/Project.h"
#include "model/ProjectLocation.h"
#include "model/Source.h"
#include "model/VolumeMonitor.h"

#include <QString>
#include <QUuid>

// The rows of the sidebar's three sections, each list keyed by its row's identity so that the
// views keep a row's delegate while it moves and animate rows that come and go.

// A folder to sort, in the "Sort" section.
class SourceListModel : public KeyedListModel<Source>
{
    Q_OBJECT

public:
    enum Role { SourceIDRole = Qt::UserRole + 1, NameRole, SymbolRole, PathRole };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const Source& source) const override;
};

// What a project's row shows.
struct ProjectRowData
{
    QUuid id;
    QString name;
    int colorIndex = 0;
    int slot = 0; // 1 to 9; 0 for a project in no slot
    QString status; // the line under the name; empty for none
    bool statusIsDrive = false; // the status names a drive that is not connected
    bool isAvailable = true; // not offloaded, and its folder can be reached
    bool isPinned = false;

    friend bool operator==(const ProjectRowData&, const ProjectRowData&) = default;
};

// The row of a project: its slot number among `slotted` (all stored fields compared), and its
// status: where an offloaded project went, else the drive it waits for.
ProjectRowData projectRowData(
    const Project& project, const QList<Project>& slotted, const MountedTable& mounted);

// The projects, in stored order, offloaded ones too.
class ProjectListModel : public KeyedListModel<ProjectRowData>
{
    Q_OBJECT

public:
    enum Role {
        ProjectIDRole = Qt::UserRole + 1,
        NameRole,
        ProjectColorRole,
        SlotRole,
        StatusRole,
        StatusIsDriveRole,
        RowOpacityRole,
        IsPinnedRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const ProjectRowData& row) const override;
};

// The mounted external volumes, in the monitor's order.
class VolumeListModel : public KeyedListModel<Volume>
{
    Q_OBJECT

public:
    enum Role { VolumeIDRole = Qt::UserRole + 1, NameRole, SymbolRole };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const Volume& volume) const override;
};
