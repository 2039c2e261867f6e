/*
 * Exposes cards to QML in two forms: as rows whose values data returns role by role, and as
 * self-contained maps built by cardMap. Most roles come from the card itself. Suggestion,
 * selection, returning and checking are asked of the TriageModel at each read, so no copy of that
 * state is held here that could go stale.
 */
#include "engine/CardListModel.h"

#include "engine/TriageModel.h"
#include "model/StoredForm.h"

namespace {

// An absent value becomes an invalid QVariant, which QML sees as undefined, distinct from an empty
// string.
QVariant optionalValue(const std::optional<QString>& value)
{
    return value ? QVariant(*value) : QVariant();
}

// An unknown size stays invalid instead of becoming 0, which would look like an empty file.
QVariantMap fileMap(const FileItem& file)
{
    return {{"url", file.url}, {"name", file.displayName()}, {"kind", fileKind::rawValue(file.kind)},
        {"isDirectory", file.isDirectory}, {"size", file.size ? QVariant(*file.size) : QVariant()}};
}

QVariantList memberMaps(const FileItem& card)
{
    QVariantList members;
    for (const FileItem& member : card.members())
        members.append(fileMap(member));
    return members;
}

// Calls cardMap, which calls this again for each companion; the recursion ends at cards without
// companions.
QVariantList companionMaps(const FileItem& card)
{
    QVariantList companions;
    for (const FileItem& companion : card.companions)
        companions.append(cardMap(companion));
    return companions;
}

QVariant totalSize(const FileItem& card)
{
    const auto size = card.totalSize();
    return size ? QVariant(*size) : QVariant();
}

} // namespace

// Needs nothing but the card, so selection, suggestion and the other states held by the
// TriageModel are not in the map.
QVariantMap cardMap(const FileItem& card)
{
    return {{"url", card.url}, {"name", card.displayName()}, {"title", card.title()},
        {"kind", fileKind::rawValue(card.kind)}, {"isDirectory", card.isDirectory}, {"size", totalSize(card)},
        {"isBatch", card.isBatch}, {"duplicateOf", optionalValue(card.duplicateOf)},
        {"companions", companionMaps(card)}, {"members", memberMaps(card)}};
}

CardListModel::CardListModel(const TriageModel& model, QObject* parent)
    : KeyedListModel(parent)
    , m_model(model)
{ }

QVariant CardListModel::data(const QModelIndex& index, int role) const
{
    // Turns away rows out of range and indexes with a parent before the row is used to index the
    // list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const FileItem& card = items()[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return card.title();
    case UrlRole:
        return card.url;
    case NameRole:
        return card.displayName();
    case KindRole:
        return fileKind::rawValue(card.kind);
    case IsDirectoryRole:
        return card.isDirectory;
    case SizeRole:
        return totalSize(card);
    case AddedDateRole:
        // Undated cards give an invalid value, so a delegate has to handle undefined.
        return card.addedDate ? QVariant(*card.addedDate) : QVariant();
    case OriginDomainRole:
        return optionalValue(card.originDomain);
    case DuplicateOfRole:
        return optionalValue(card.duplicateOf);
    case IsDuplicateRole:
        return card.duplicateOf.has_value();
    case IsBatchRole:
        return card.isBatch;
    case CompanionCountRole:
        return int(card.companions.size());
    case MembersRole:
        return memberMaps(card);
    case FileCountRole:
        return int(card.memberCount());
    // Worked out anew at each read, and invalid when there is no suggestion. The ids are passed as
    // text.
    case SuggestionRole: {
        const auto suggested = m_model.suggestion(card);
        if (!suggested)
            return {};
        // A role without a folder gets an empty label and labelForFolder is not asked.
        return QVariantMap {{"projectID", stored::uuidText(suggested->project.id)},
            {"projectName", suggested->project.name}, {"colorIndex", suggested->project.colorIndex},
            {"roleID", stored::uuidText(suggested->role.id)},
            {"roleLabel",
                suggested->role.folder.isEmpty() ? QString()
                                                 : ::Role::labelForFolder(suggested->role.folder)}};
    }
    case IsSelectedRole:
        // Selection and returning are looked up by the card's own url, while checking below is
        // asked of the card's members, since a batch stands for several files.
        return m_model.selection().contains(card.url);
    case IsReturningRole:
        return m_model.returningIDs().contains(card.url);
    case IsCheckingRole:
        return card.hasMemberIn(m_model.checkingIDs());
    default:
        return {};
    }
}

QHash<int, QByteArray> CardListModel::roleNames() const
{
    // Delegates reach the values by these names; a role handled in data but left out here could
    // not be bound by name in QML.
    return {{UrlRole, "url"}, {NameRole, "name"}, {TitleRole, "title"}, {KindRole, "kind"},
        {IsDirectoryRole, "isDirectory"}, {SizeRole, "size"}, {AddedDateRole, "addedDate"},
        {OriginDomainRole, "originDomain"}, {DuplicateOfRole, "duplicateOf"},
        {IsDuplicateRole, "isDuplicate"}, {IsBatchRole, "isBatch"}, {CompanionCountRole, "companionCount"},
        {MembersRole, "members"}, {FileCountRole, "fileCount"}, {SuggestionRole, "suggestion"},
        {IsSelectedRole, "isSelected"}, {IsReturningRole, "isReturning"}, {IsCheckingRole, "isChecking"}};
}
