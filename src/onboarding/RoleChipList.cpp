/*
 * Turns subfolder roles into display chips and hands each chip's id, upper-case key and label to
 * views under the names bound in roleNames.
 */
#include "onboarding/RoleChipList.h"

QVariant RoleChipList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RoleChip& chip = items()[index.row()];
    switch (role) {
    case RoleIDRole:
        return chip.roleID;
    case KeyRole:
        return chip.key;
    case LabelRole:
        return chip.label;
    default:
        return {};
    }
}

QHash<int, QByteArray> RoleChipList::roleNames() const
{
    return {{RoleIDRole, "roleID"}, {KeyRole, "key"}, {LabelRole, "label"}};
}

QList<RoleChip> RoleChipList::chips(const QList<Role>& roles, qsizetype limit)
{
    QList<RoleChip> chips;
    // first() needs a count within the list, hence the cap: limit 5 with 3 roles takes 3. The
    // limit must not be negative.
    for (const Role& role : roles.first(std::min(limit, roles.size())))
        chips.append(
            {role.id.toString(QUuid::WithoutBraces), role.key.toUpper(), Role::labelForFolder(role.folder)});
    return chips;
}
