// The merge of a fresh scan into the deck the user is working through.

#include "engine/TriageModel.h"

#include "app/AppModel.h"

#include <algorithm>
#include <vector>

namespace {

bool anyMemberIn(const FileItem& card, const QSet<QString>& urls)
{
    if (urls.isEmpty())
        return false;
    const QList<FileItem> members = card.members();
    return std::any_of(
        members.cbegin(), members.cend(), [&](const FileItem& member) { return urls.contains(member.url); });
}

// Whether the card or a companion is marked as a copy of one of the files.
bool marksCopyOf(const FileItem& card, const QSet<QString>& originals)
{
    if (card.duplicateOf && originals.contains(*card.duplicateOf))
        return true;
    return std::any_of(card.companions.cbegin(), card.companions.cend(),
        [&](const FileItem& companion) { return marksCopyOf(companion, originals); });
}

} // namespace

QList<FileItem> TriageModel::applySplits(const FileItem& card) const
{
    if (card.isBatch) {
        QList<FileItem> parts;
        for (const FileItem& companion : card.companions)
            parts.append(applySplits(companion));
        if (anyMemberIn(card, m_unbatchedIDs))
            return parts;
        if (const auto batch = FileItem::batch(parts))
            return {*batch};
        return {};
    }
    if (anyMemberIn(card, m_splitIDs))
        return card.members();
    return {card};
}

// Keeps the deck as the user has been seeing it: cards keep their order and stay while their files
// exist, the front card does not grow, cards flying back and files being moved are left alone, and
// new cards go right behind the front card.
void TriageModel::applyScan(const QList<FileItem>& cards, bool resetBatches, bool fillsDeck)
{
    const QList<FileItem> old = queue();
    // A card flying back keeps its files. A fresh card that groups one of them with other files
    // (a file that arrived while it was away) keeps only those others, so that they stay on a
    // card of their own and no file of the folder goes missing from the deck.
    QSet<QString> returningFiles;
    for (const FileItem& card : old) {
        if (m_returningIDs.contains(card.url)) {
            for (const FileItem& member : card.members())
                returningFiles.insert(member.url);
        }
    }
    QList<FileItem> fresh;
    for (const FileItem& scanned : cards) {
        // A listing made before one of its files left still marks that file's copies.
        // Copied only where a mark goes: the scan's cards are shared, not copied, otherwise.
        const FileItem card = marksCopyOf(scanned, m_movingIDs) ? withoutMarksFor(scanned, m_movingIDs) : scanned;
        for (const FileItem& shown : applySplits(card)) {
            if (!shown.hasMemberIn(returningFiles)) {
                fresh.append(shown);
                continue;
            }
            QSet<QString> others;
            for (const FileItem& member : shown.members()) {
                if (!returningFiles.contains(member.url))
                    others.insert(member.url);
            }
            if (const auto rest = shown.keeping(others))
                fresh.append(*rest);
        }
    }
    if (isLoading()) {
        setQueue(fresh);
        setLoading(false);
        return;
    }

    QHash<QString, qsizetype> owner;
    for (qsizetype index = 0; index < fresh.size(); ++index) {
        for (const FileItem& member : fresh[index].members())
            owner.insert(member.url, index);
    }
    QSet<QString> oldFiles;
    for (const FileItem& card : old) {
        for (const FileItem& member : card.members())
            oldFiles.insert(member.url);
    }

    QList<FileItem> kept;
    QList<FileItem> arrivals;
    QSet<QString> claimed;
    for (qsizetype position = 0; position < old.size(); ++position) {
        const FileItem& oldCard = old[position];
        const QList<FileItem> oldMembersInOrder = oldCard.members();
        if (m_returningIDs.contains(oldCard.url)) {
            kept.append(oldCard);
            for (const FileItem& member : oldMembersInOrder)
                claimed.insert(member.url);
            continue;
        }
        QSet<QString> oldMembers;
        for (const FileItem& member : oldMembersInOrder)
            oldMembers.insert(member.url);
        for (const FileItem& member : oldMembersInOrder) {
            const auto found = owner.constFind(member.url);
            if (found == owner.constEnd())
                continue;
            const FileItem& ownerCard = fresh[*found];
            if (claimed.contains(ownerCard.url))
                continue;
            claimed.insert(ownerCard.url);
            if (position == 0 && !resetBatches && !fillsDeck && ownerCard.isBatch) {
                QSet<QString> newMembers;
                for (const FileItem& ownerMember : ownerCard.members()) {
                    if (!oldMembers.contains(ownerMember.url))
                        newMembers.insert(ownerMember.url);
                }
                if (!newMembers.isEmpty()) {
                    const auto before = ownerCard.keeping(oldMembers);
                    const auto joined = ownerCard.keeping(newMembers);
                    if (before && joined) {
                        kept.append(*before);
                        arrivals.append(*joined);
                        continue;
                    }
                }
            }
            kept.append(ownerCard);
        }
    }
    for (const FileItem& card : std::as_const(fresh)) {
        if (!claimed.contains(card.url) && !anyMemberIn(card, m_movingIDs))
            arrivals.append(card);
    }
    const qsizetype insertAt = kept.isEmpty() ? 0 : 1;
    if (fillsDeck) {
        // Behind the card on screen, the whole folder in the order of its listing.
        QHash<QString, qsizetype> order;
        order.reserve(fresh.size());
        for (qsizetype index = 0; index < fresh.size(); ++index)
            order.insert(fresh[index].url, index);
        const QList<FileItem> rest = kept.mid(insertAt) + arrivals;
        // Each card's place is looked up once, not at every comparison; cards of equal place keep
        // their order.
        std::vector<std::pair<qsizetype, qsizetype>> places; // place in the listing, index in `rest`
        places.reserve(size_t(rest.size()));
        for (qsizetype index = 0; index < rest.size(); ++index)
            places.emplace_back(order.value(rest[index].url, fresh.size()), index);
        std::sort(places.begin(), places.end());
        kept.resize(insertAt);
        kept.reserve(insertAt + rest.size());
        for (const auto& place : places)
            kept.append(rest[place.second]);
    } else if (!arrivals.isEmpty()) {
        kept = kept.mid(0, insertAt) + arrivals + kept.mid(insertAt);
    }
    setQueue(kept);
    if (fillsDeck) {
        setLoading(false);
        return;
    }

    if (old.isEmpty() && !kept.isEmpty()) {
        m_sittingStart = m_timing.now();
        setReceipt(std::nullopt);
    }

    QStringList newFiles;
    for (const FileItem& card : std::as_const(kept)) {
        for (const FileItem& member : card.members()) {
            if (!oldFiles.contains(member.url))
                newFiles.append(member.displayName());
        }
    }
    const bool everyFileIsNew = newFiles.size() >= fileCount();
    if (!newFiles.isEmpty() && !(m_isGrid && everyFileIsNew)) {
        const QString text = newFiles.size() == 1 ? QStringLiteral("New: ") + newFiles.first()
                                                  : QStringLiteral("%1 new files").arg(newFiles.size());
        setToast(Toast::make(text, QStringLiteral("arrow.down.circle"), false));
    }
    setLoading(false);
}

QList<FileItem> TriageModel::unseenItems() const
{
    if (scanError() || !m_app)
        return {};
    const QDateTime seen = m_app->sources().lastSeen(m_source.id);
    const std::optional<qint64> newest = m_deck.newestAddedDate();
    if (!newest || *newest <= seen.toMSecsSinceEpoch())
        return {}; // the usual answer, found without going through the deck
    QList<FileItem> unseen;
    for (const FileItem& card : queue()) {
        if (card.addedDate && *card.addedDate > seen)
            unseen.append(card);
    }
    return unseen;
}

bool TriageModel::isBusy() const
{
    return !flights().isEmpty() || !m_movingIDs.isEmpty();
}
