// What the sorting model answers without changing anything: which cards an action applies to,
// what is suggested for a card and which subfolders its files would go to.

#include "engine/TriageModel.h"

#include "app/AppModel.h"

QList<FileItem> TriageModel::targets() const
{
    if (scanError())
        return {};
    if (m_isGrid) {
        // In deck order.
        QList<qsizetype> rows;
        rows.reserve(m_selection.size());
        for (const QString& url : m_selection) {
            if (const auto row = m_deck.indexOf(url))
                rows.append(*row);
        }
        std::sort(rows.begin(), rows.end());
        QList<FileItem> selected;
        selected.reserve(rows.size());
        for (const qsizetype row : std::as_const(rows))
            selected.append(queue()[row]);
        return selected;
    }
    if (queue().isEmpty())
        return {};
    return {queue().first()};
}

// Walks the deck from the front and the selection side by side, so that it costs the smaller of
// the selection and the first selected card's row, never the whole deck.
std::optional<qsizetype> TriageModel::firstSelectedIndex() const
{
    if (m_selection.isEmpty())
        return std::nullopt;
    std::optional<qsizetype> first;
    auto selected = m_selection.cbegin();
    for (qsizetype row = 0; row < queue().size(); ++row) {
        if (m_selection.contains(queue()[row].url))
            return row;
        if (first && *first <= row + 1)
            return first;
        if (selected == m_selection.cend())
            return first;
        if (const auto index = m_deck.indexOf(*selected); index && (!first || *index < *first))
            first = index;
        ++selected;
    }
    return first;
}

std::optional<Suggestion> TriageModel::suggestion(const FileItem& card) const
{
    if (card.duplicateOf || !m_app)
        return std::nullopt;
    if (card.isBatch) {
        // The project most members are suggested for; on a tie, the one met first.
        QList<Suggestion> found;
        QHash<QUuid, int> votes;
        for (const FileItem& member : card.companions) {
            if (auto suggested = suggestion(member)) {
                ++votes[suggested->project.id];
                found.append(*suggested);
            }
        }
        if (found.isEmpty())
            return std::nullopt;
        const Suggestion* best = &found.first();
        for (const Suggestion& candidate : std::as_const(found)) {
            if (votes.value(candidate.project.id) > votes.value(best->project.id))
                best = &candidate;
        }
        return *best;
    }
    for (const FileItem& member : card.members()) {
        if (auto suggested = m_app->projects().suggestion(member))
            return suggested;
    }
    return std::nullopt;
}

Role TriageModel::roleForItem(const FileItem& card, const Project& project) const
{
    if (const auto suggested = suggestion(card); suggested && suggested->project.id == project.id)
        return suggested->role;
    return project.roleForKind(card.kind);
}

QList<Role> TriageModel::rolesForCard(const FileItem& card, const Project& project) const
{
    const QList<FileItem> units = card.isBatch ? card.companions : QList<FileItem> {card};
    QList<Role> roles;
    QSet<QUuid> seen;
    for (const FileItem& unit : units) {
        const Role role = roleForItem(unit, project);
        if (seen.contains(role.id))
            continue;
        seen.insert(role.id);
        roles.append(role);
    }
    return roles;
}

std::optional<Project> TriageModel::pendingProject() const
{
    if (!m_pendingProjectID || !m_app)
        return std::nullopt;
    for (const Project& project : m_app->state().projects) {
        if (project.id == *m_pendingProjectID)
            return project;
    }
    return std::nullopt;
}

int TriageModel::fileCount() const
{
    return m_deck.fileCount();
}

int TriageModel::handledCount() const
{
    int count = m_trashedCount;
    for (const int filed : m_filedCounts)
        count += filed;
    return count;
}

bool TriageModel::canSplit() const
{
    const QList<FileItem> cards = targets();
    return std::any_of(
        cards.cbegin(), cards.cend(), [](const FileItem& card) { return !card.companions.isEmpty(); });
}

// Qt has no locale-aware list formatting; English narrow lists join with a comma.
QString TriageModel::roleSummary(const FileItem& card, const QHash<QString, Role>& roles)
{
    QStringList labels;
    QSet<QUuid> seen;
    for (const FileItem& member : card.members()) {
        const auto found = roles.constFind(member.url);
        if (found == roles.constEnd() || seen.contains(found->id))
            continue;
        seen.insert(found->id);
        labels.append(Role::labelForFolder(found->folder));
    }
    return labels.join(QStringLiteral(", "));
}
