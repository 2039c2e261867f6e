#pragma once

#include "engine/KeyedListModel.h"
#include "model/Project.h"

// A subfolder as the project page's preview and the practice page's picker show it.
struct RoleChip
{
    QString roleID;
    QString key; // upper case
    QString label;

    friend bool operator==(const RoleChip&, const RoleChip&) = default;
};

class RoleChipList : public KeyedListModel<RoleChip>
{
    Q_OBJECT

public:
    enum RoleName { RoleIDRole = Qt::UserRole + 1, KeyRole, LabelRole };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    static QList<RoleChip> chips(const QList<Role>& roles, qsizetype limit);

protected:
    QString keyOf(const RoleChip& chip) const override { return chip.roleID; }
};
