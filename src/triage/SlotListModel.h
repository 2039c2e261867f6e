#pragma once

#include "engine/KeyedListModel.h"

#include <QStringList>
#include <QUuid>

// One project slot of the slot bar: what the bar shows of the project, and the name of its drive
// when that is not connected.
struct SlotEntry
{
    QUuid projectID;
    int number = 0; // 1 to 9
    QString name;
    int colorIndex = 0;
    QString rootPath;
    QString missingDrive; // empty while the project's folder is reachable
    bool isOffloading = false; // its originals are being moved to a drive: nothing is filed into it
    int count = 0; // files that landed in it this sitting
    int bump = 0; // flights that reached it; each one bumps the slot
    QStringList recentKinds; // the kinds of the last cards that landed in it, oldest first
    QStringList recentPictures; // where their files are now, to show their pictures; in that order

    friend bool operator==(const SlotEntry&, const SlotEntry&) = default;
};

// The slots in slot order, keyed by project, so a slot keeps its delegate while the list changes
// around it.
class SlotListModel : public KeyedListModel<SlotEntry>
{
    Q_OBJECT

public:
    enum Role {
        ProjectIDRole = Qt::UserRole + 1,
        NumberRole,
        NameRole,
        ColorIndexRole,
        RootPathRole,
        MissingDriveRole,
        IsOffloadingRole,
        CountRole,
        BumpRole,
        RecentKindsRole,
        RecentPicturesRole,
    };
    Q_ENUM(Role)

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const SlotEntry& entry) const override;
};
