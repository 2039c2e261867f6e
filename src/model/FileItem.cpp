/*
 * Treats a lone file, a group and a batch through one type. A group is a head file with its
 * companions; a batch is a copy of its first item whose companions hold all the items, that first
 * one included. Counts, sums and lookups therefore work on the members and pass over the batch's
 * own fields. keeping() reduces an item and rebuilds it through group() and batch().
 */
#include "model/FileItem.h"

#include "platform/NativePath.h"

#include <QHash>

#include <algorithm>

QString lastPathComponent(const QString& path)
{
    QStringView view(path);
    // Trailing slashes are dropped, so "/a/b//" gives "b". The root keeps its one slash here and
    // gives an empty name; without any slash the whole text is returned.
    while (view.size() > 1 && view.endsWith(u'/'))
        view.chop(1);
    const qsizetype slash = view.lastIndexOf(u'/');
    return view.mid(slash + 1).toString();
}

bool operator==(const FileItem& a, const FileItem& b)
{
    return a.url == b.url && a.kind == b.kind && a.isDirectory == b.isDirectory && a.size == b.size
        && a.addedDate == b.addedDate && a.originDomain == b.originDomain && a.duplicateOf == b.duplicateOf
        && a.companions == b.companions && a.isBatch == b.isBatch && a.identity == b.identity;
}

QString FileItem::name() const
{
    return lastPathComponent(url);
}

QString FileItem::displayName() const
{
    return displayText(name());
}

QList<FileItem> FileItem::members() const
{
    QList<FileItem> result;
    if (isBatch) {
        // The batch itself is not added, as its first item is already among the companions and
        // would appear twice.
        for (const FileItem& companion : companions)
            result.append(companion.members());
        return result;
    }
    FileItem head = *this;
    // Without this the head would carry its companions along, and they would be counted again by
    // whoever asks it for members.
    head.companions.clear();
    result.append(head);
    result.append(companions);
    return result;
}

QList<FileItem> FileItem::firstMembers(qsizetype count) const
{
    QList<FileItem> result;
    if (isBatch) {
        for (const FileItem& companion : companions) {
            if (result.size() >= count)
                break;
            // Asks only for what is still wanted, so a large batch isn't flattened for a few
            // files. With a count of 3 and groups of 2 and 4, the first gives 2 and the second
            // just its head.
            result.append(companion.firstMembers(count - result.size()));
        }
        return result;
    }
    if (count < 1)
        return result;
    FileItem head = *this;
    head.companions.clear();
    result.append(head);
    result.append(companions.mid(0, count - 1));
    return result;
}

qsizetype FileItem::memberCount() const
{
    if (!isBatch)
        return 1 + companions.size();
    qsizetype count = 0;
    for (const FileItem& companion : companions)
        count += companion.memberCount();
    return count;
}

bool FileItem::hasMemberIn(const QSet<QString>& urls) const
{
    if (urls.isEmpty())
        return false;
    bool found = false;
    forEachMember([&](const FileItem& member) { found = found || urls.contains(member.url); });
    return found;
}

QString FileItem::title() const
{
    if (isBatch)
        return QStringLiteral("%1 files").arg(memberCount());
    if (companions.isEmpty())
        return displayName();
    return QStringLiteral("%1 + %2").arg(displayName()).arg(companions.size());
}

QStringList FileItem::rankedDomains() const
{
    QHash<QString, int> counts;
    forEachMember([&](const FileItem& member) {
        if (member.originDomain)
            ++counts[*member.originDomain];
    });
    QList<std::pair<QString, int>> entries(counts.keyValueBegin(), counts.keyValueEnd());
    // Most frequent first, ties by name: the hash has no fixed order, so equal counts could
    // otherwise change places between calls.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    QStringList result;
    for (const auto& entry : entries)
        result.append(entry.first);
    return result;
}

std::optional<std::pair<QDateTime, QDateTime>> FileItem::dateRange() const
{
    std::optional<std::pair<QDateTime, QDateTime>> range;
    forEachMember([&](const FileItem& member) {
        if (!member.addedDate)
            return;
        const QDateTime& date = *member.addedDate;
        // The first date found serves as both ends. Members without a date are skipped, and with
        // none dated there is no range.
        if (!range)
            range = std::pair {date, date};
        else if (date < range->first)
            range->first = date;
        else if (range->second < date)
            range->second = date;
    });
    return range;
}

std::optional<qint64> FileItem::totalSize() const
{
    // Stays empty until a member has a size, which keeps "unknown" apart from 0. Sizes of 10,
    // unknown and 5 give 15.
    std::optional<qint64> total;
    forEachMember([&](const FileItem& member) {
        if (member.size)
            total = total.value_or(0) + *member.size;
    });
    return total;
}

// Gives nothing when no member is in `urls`. If a group's head is dropped, its first remaining
// companion becomes the head; a batch left with one item becomes that item.
std::optional<FileItem> FileItem::keeping(const QSet<QString>& urls) const
{
    if (isBatch) {
        QList<FileItem> kept;
        for (const FileItem& companion : companions) {
            if (auto reduced = companion.keeping(urls))
                kept.append(*reduced);
        }
        return batch(kept);
    }
    QList<FileItem> kept;
    for (const FileItem& member : members()) {
        if (urls.contains(member.url))
            kept.append(member);
    }
    return group(kept);
}

std::optional<FileItem> FileItem::group(const QList<FileItem>& items)
{
    if (items.isEmpty())
        return std::nullopt;
    FileItem head = items.first();
    head.companions = items.mid(1);
    return head;
}

std::optional<FileItem> FileItem::batch(const QList<FileItem>& items)
{
    if (items.isEmpty())
        return std::nullopt;
    if (items.size() == 1)
        return items.first();
    // Copies the first item for its url, kind and other fields, then replaces its companions. Its
    // own companions aren't lost, as they stay inside the first entry of `items`.
    FileItem result = items.first();
    result.companions = items;
    result.isBatch = true;
    return result;
}

// Must use only fields that operator== compares, so that equal items hash alike. Different items
// may share a hash: a missing size and -1 do, and only the inode of the identity goes in.
size_t qHash(const FileItem& item, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, item.url);
    seed = combine(seed, static_cast<int>(item.kind));
    seed = combine(seed, item.isDirectory);
    seed = combine(seed, item.size.value_or(-1));
    seed = combine(seed, item.addedDate ? item.addedDate->toMSecsSinceEpoch() : -1);
    seed = combine(seed, item.originDomain.value_or(QString()));
    seed = combine(seed, item.duplicateOf.value_or(QString()));
    for (const FileItem& companion : item.companions)
        seed = combine(seed, qHash(companion, 0));
    seed = combine(seed, item.isBatch);
    return combine(seed, item.identity ? item.identity->inode : 0);
}
