/*
 * Gives flight anchors and merges their text keys and hashes, tallies files as their cards land,
 * and condenses an undo step into a summary entry. In the tally, record and takeBack work as a
 * pair and keep a URL in at most one of `landed` and `cancelled`.
 */
#include "engine/TriageRecords.h"

#include "model/StoredForm.h"

QString FlightAnchor::key() const
{
    switch (kind) {
    case Kind::cell:
        return QStringLiteral("cell:") + url;
    case Kind::slot:
        return QStringLiteral("slot:") + stored::uuidText(projectID);
    case Kind::fan:
        return QStringLiteral("fan:") + stored::uuidText(projectID);
    case Kind::deck:
        return QStringLiteral("deck");
    case Kind::trash:
        return QStringLiteral("trash");
    }
    return {};
}

size_t qHash(const FlightAnchor& anchor, size_t seed) noexcept
{
    return qHashMulti(seed, static_cast<int>(anchor.kind), anchor.url, anchor.projectID);
}

size_t qHash(const Merge& merge, size_t seed) noexcept
{
    // Hashes the same fields equality compares; `from` adds its own hash only when set.
    seed = qHashMulti(seed, merge.original, merge.kind, merge.stamp, merge.from.has_value());
    return merge.from ? qHash(*merge.from, seed) : seed;
}

Toast Toast::make(const QString& text, const QString& symbol, bool isProblem)
{
    return {QUuid::createUuid(), text, symbol, isProblem};
}

QString Toast::idText() const
{
    return stored::uuidText(id);
}

int LandingTally::record(const QList<QString>& urls, const FlightAnchor& anchor)
{
    int counted = 0;
    for (const QString& url : urls) {
        // Removing the mark uses it up, so one early take-back cancels one landing and the file's
        // next landing counts.
        if (cancelled.remove(url))
            continue;
        landed.insert(url, anchor);
        ++counted;
    }
    // With three URLs, one of them cancelled, this adds 2; with none counted, the anchor still
    // gets an entry.
    counts[anchor] += counted;
    return counted;
}

void LandingTally::takeBack(const QList<QString>& urls)
{
    for (const QString& url : urls) {
        const auto found = landed.constFind(url);
        if (found == landed.constEnd()) {
            cancelled.insert(url);
            continue;
        }
        // Must come before the erase, since `found` supplies the anchor.
        counts[*found] -= 1;
        landed.erase(found);
    }
}

SittingSummary::Entry HistoryEntry::summaryEntry() const
{
    SittingSummary::Entry entry;
    if (target.kind == FlightAnchor::Kind::slot)
        entry.projectID = target.projectID;
    for (auto it = roleCounts.constBegin(); it != roleCounts.constEnd(); ++it)
        entry.roleCounts.insert(it.key(), it.value());
    const QList<FileItem> members = item.members();
    entry.files = members.size();
    // A member of unknown size adds no bytes but still counts as a file.
    for (const FileItem& member : members)
        entry.bytes += member.size.value_or(0);
    entry.date = record.date;
    return entry;
}
