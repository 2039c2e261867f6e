/*
 * Shows the project editor's role rows to a view and turns each new list of rows into model
 * signals. sync compares only the role ids to choose between row updates, an append, single
 * removals and a full reset; the append and removal paths call it again to settle the rows that
 * stay. data then serves the stored rows field by field, with the accepted kinds put into a fixed
 * order on the way out.
 */
#include "shell/editor/ProjectRoleList.h"

namespace {

// Walks the full kind list instead of the set, because a QSet iterates in no fixed order and the
// kinds could swap places between reads.
QList<FileKind> inKindOrder(const QSet<FileKind>& kinds)
{
    QList<FileKind> ordered;
    for (FileKind kind : fileKind::all()) {
        if (kinds.contains(kind))
            ordered.append(kind);
    }
    return ordered;
}

QVariantList kindNumbers(const QList<FileKind>& kinds)
{
    QVariantList numbers;
    for (FileKind kind : kinds)
        numbers.append(static_cast<int>(kind));
    return numbers;
}

QList<QUuid> idsOf(const QList<ProjectRoleList::Row>& rows)
{
    QList<QUuid> ids;
    for (const auto& row : rows)
        ids.append(row.role.id);
    return ids;
}

// Each search starts just after the previous match, so order counts: [a, c] in [a, b, c] matches
// at 0 and 2, while [c, a] finds c at 2 and then nothing from 3 on. An empty part passes.
bool isSubsequence(const QList<QUuid>& part, const QList<QUuid>& whole)
{
    qsizetype next = 0;
    for (const QUuid& id : part) {
        next = whole.indexOf(id, next);
        if (next < 0)
            return false;
        ++next;
    }
    return true;
}

} // namespace

void ProjectRoleList::sync(const QList<Row>& rows)
{
    const QList<QUuid> oldIDs = idsOf(m_rows);
    const QList<QUuid> newIDs = idsOf(rows);

    // Same ids in the same order: only contents can differ, so just the changed rows are
    // signalled.
    if (oldIDs == newIDs) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (m_rows[i] == rows[i])
                continue;
            m_rows[i] = rows[i];
            emit dataChanged(index(int(i)), index(int(i)));
        }
        return;
    }

    if (newIDs.size() > oldIDs.size() && newIDs.first(oldIDs.size()) == oldIDs) {
        // Passes as many rows as the model holds, so the call takes the branch above and reports
        // edits to them before the new rows are announced. Going from 2 rows to 5 then inserts
        // rows 2 to 4.
        sync(rows.first(m_rows.size()));
        beginInsertRows({}, int(m_rows.size()), int(rows.size() - 1));
        m_rows = rows;
        endInsertRows();
        emit countChanged();
        return;
    }

    // Rows removed with the rest kept in order: remove them one by one, so the other rows keep
    // their delegates.
    if (newIDs.size() < oldIDs.size() && isSubsequence(newIDs, oldIDs)) {
        // Runs backwards so that a removal does not shift the indexes still to be visited.
        for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
            if (newIDs.contains(m_rows[i].role.id))
                continue;
            beginRemoveRows({}, int(i), int(i));
            m_rows.removeAt(i);
            endRemoveRows();
        }
        // Rows that stayed may have new contents as well; this pass reports them.
        sync(rows);
        emit countChanged();
        return;
    }

    // Reorders, replacements and insertions before the end land here, such as [a, b] becoming [b,
    // a]. Views rebuild their delegates after a reset.
    beginResetModel();
    m_rows = rows;
    endResetModel();
    emit countChanged();
}

int ProjectRoleList::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ProjectRoleList::data(const QModelIndex& index, int field) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows[index.row()];
    switch (field) {
    case idField:
        return row.role.id.toString(QUuid::WithoutBraces);
    case keyField:
        return row.role.key;
    case folderField:
        return row.role.folder;
    case hintField:
        return row.hint;
    case acceptsField:
        return kindNumbers(inKindOrder(row.role.accepts));
    case shownKindsField:
        return kindNumbers(shownKinds(row.role.accepts));
    case moreKindsField:
        return moreKinds(row.role.accepts);
    default:
        return {};
    }
}

QHash<int, QByteArray> ProjectRoleList::roleNames() const
{
    return {
        {idField, "roleID"},
        {keyField, "key"},
        {folderField, "folder"},
        {hintField, "hint"},
        {acceptsField, "accepts"},
        {shownKindsField, "shownKinds"},
        {moreKindsField, "moreKinds"},
    };
}

QList<FileKind> ProjectRoleList::shownKinds(const QSet<FileKind>& accepts)
{
    // first() needs a count within the list, hence the minimum: 2 kinds show 2, 6 show 4.
    return inKindOrder(accepts).first(std::min<qsizetype>(accepts.size(), 4));
}

QString ProjectRoleList::moreKinds(const QSet<FileKind>& accepts)
{
    // The 4 must match the limit in shownKinds: 6 kinds give "+2" beside the four shown.
    return accepts.size() > 4 ? QStringLiteral("+%1").arg(accepts.size() - 4) : QString();
}
