#pragma once

#include "model/Project.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// The subfolder rows of the project editor: each role of the working copy with the hint shown
// under its folder. Rows are updated in place, so a row being typed into keeps its focus.
class ProjectRoleList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the project editor")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Field {
        idField = Qt::UserRole + 1,
        keyField,
        folderField,
        hintField,
        acceptsField,
        shownKindsField,
        moreKindsField,
    };

    struct Row
    {
        Role role;
        QString hint;

        friend bool operator==(const Row&, const Row&) = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_rows.size()); }
    const QList<Row>& rows() const { return m_rows; }
    void sync(const QList<Row>& rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int field) const override;
    QHash<int, QByteArray> roleNames() const override;

    // What the kinds pill shows: the first four kinds in kind order, and "+" with the number of
    // the rest when there are more.
    static QList<FileKind> shownKinds(const QSet<FileKind>& accepts);
    static QString moreKinds(const QSet<FileKind>& accepts);

signals:
    void countChanged();

private:
    QList<Row> m_rows;
};
