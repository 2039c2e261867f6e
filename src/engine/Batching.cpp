/*
 * Converts the batching setting to and from its text, and folds cards that arrived close together
 * into batch cards. The fold walks the list once, expecting newest first, with one open batch per
 * key. Finished batches are collected in Joins, which builds the resulting list at the end.
 */
#include "engine/Batching.h"

#include "engine/ScanSupport.h"

#include <map>

namespace batching {

const QList<Batching>& all()
{
    static const QList<Batching> list {Batching::sitting, Batching::website, Batching::off};
    return list;
}

QString rawValue(Batching batching)
{
    switch (batching) {
    case Batching::sitting:
        return QStringLiteral("sitting");
    case Batching::website:
        return QStringLiteral("website");
    case Batching::off:
        return QStringLiteral("off");
    }
    return {};
}

std::optional<Batching> fromString(const QString& raw)
{
    // Compares against rawValue, so both directions share one spelling; unknown text gives none.
    for (const Batching batching : all()) {
        if (raw == rawValue(batching))
            return batching;
    }
    return std::nullopt;
}

} // namespace batching

namespace SourceScanner {

namespace {

struct OpenBatch
{
    QList<qsizetype> members; // indices into the scanned list, newest first
    qint64 reference = 0; // the earliest of the members' latest dates, in ms
};

// The website key: the domain of the first member that has one, exactly as stored; cards without
// any domain share the key none.
std::optional<QString> websiteKey(const FileItem& card)
{
    // A batch card's own domain is passed over in favour of its members'.
    if (!card.isBatch && card.originDomain)
        return card.originDomain;
    for (const FileItem& member : card.members()) {
        if (member.originDomain)
            return member.originDomain;
    }
    return std::nullopt;
}

} // namespace

QList<FileItem> batch(const QList<FileItem>& items, Batching batching)
{
    if (batching == Batching::off)
        return items;

    std::map<std::optional<QString>, OpenBatch> open;
    Joins joins(items.size());
    const auto close = [&](auto position) {
        const QList<qsizetype>& members = position->second.members;
        // A run of one card is not joined and stays an ordinary card.
        if (members.size() >= 2) {
            QList<FileItem> cards;
            for (const qsizetype member : members)
                cards.append(items[member]);
            joins.join(members, *FileItem::batch(cards));
        }
        open.erase(position);
    };

    for (qsizetype index = 0; index < items.size(); ++index) {
        const FileItem& card = items[index];
        if (card.duplicateOf)
            continue;
        const std::optional<DateSpan> span = dateSpan(card);
        if (!span)
            continue;
        // Stays none for sitting, so all dated cards compete for the same open batch.
        std::optional<QString> key;
        if (batching == Batching::website)
            key = websiteKey(card);
        auto position = open.find(key);
        // The reference moves back with each member: cards from 12:00, 11:45 and 11:30 share a
        // batch although it spans 30 minutes. A gap of exactly 20 minutes still joins; a longer
        // one starts a new batch.
        if (position != open.end() && position->second.reference - span->latest > batchWindowSeconds * 1000) {
            close(position);
            // close erased the entry, so the iterator must not be used again.
            position = open.end();
        }
        if (position == open.end())
            position = open.emplace(key, OpenBatch {{}, span->latest}).first;
        position->second.members.append(index);
        position->second.reference = std::min(position->second.reference, span->latest);
    }
    // Runs still open when the list ends are closed here.
    while (!open.empty())
        close(open.begin());

    return joins.apply(items);
}

} // namespace SourceScanner
