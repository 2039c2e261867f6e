#pragma once

#include "engine/KeyedListModel.h"
#include "model/FileItem.h"

#include <QVariantMap>

class TriageModel;

// The queue of a sorting model as views show it: one row per card, front card first, keyed by
// the card's URL.
class CardListModel : public KeyedListModel<FileItem>
{
    Q_OBJECT

public:
    enum Role {
        UrlRole = Qt::UserRole + 1,
        NameRole,
        TitleRole,
        KindRole, // the kind's stored name, "image" …
        IsDirectoryRole,
        SizeRole, // bytes of all its files; undefined when none is known
        AddedDateRole,
        OriginDomainRole,
        DuplicateOfRole,
        IsDuplicateRole,
        IsBatchRole,
        CompanionCountRole, // a group's other files, a batch's member cards
        MembersRole, // every file of the card
        FileCountRole,
        SuggestionRole, // {projectID, projectName, colorIndex, roleID, roleLabel}, or undefined
        IsSelectedRole,
        IsReturningRole,
        IsCheckingRole, // a name clash of one of its files is being compared or asked about
    };
    Q_ENUM(Role)

    explicit CardListModel(const TriageModel& model, QObject* parent = nullptr);

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    using KeyedListModel::refreshRoles;

protected:
    QString keyOf(const FileItem& item) const override { return item.url; }

private:
    const TriageModel& m_model;
};

// A card as a plain map, for views that show cards outside the queue (flights, recent landings):
// url, name, title, kind, isDirectory, size, isBatch, duplicateOf, companions, members.
QVariantMap cardMap(const FileItem& card);
