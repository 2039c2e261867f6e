/*
 * Turns the entries of a folder into cards. list reads the folder and hands leftover partial
 * copies to removeStalePartial; cards then skips unfinished downloads, makes items of the other
 * entries, sorts them newest first, marks duplicates, groups related files if asked and batches
 * the result. scan runs both in a row. Listing holds entries that can be updated path by path, and
 * its entries() gives a list that cards accepts.
 */
#include "engine/SourceScanner.h"

#include "engine/ScanSupport.h"
#include "platform/DownloadOrigin.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace SourceScanner {

namespace {

constexpr std::array<QStringView, 5> partialDownloadExtensions {
    u"crdownload", u"download", u"part", u"opdownload", u"partial"};

// The download extensions match in any case, so "film.PART" is skipped too; the partial copy
// suffix must match exactly.
bool isSkippedName(QStringView name)
{
    const QStringView extension = pathExtension(name);
    return name.endsWith(partialCopySuffix)
        || std::any_of(
            partialDownloadExtensions.begin(), partialDownloadExtensions.end(), [&](QStringView skipped) {
                return extension.size() == skipped.size()
                    && extension.compare(skipped, Qt::CaseInsensitive) == 0;
            });
}

// Kinds are decided from the extension alone, and a folder holds few distinct ones: one lookup in
// the type database per extension and scan.
class KindMemo
{
public:
    FileKind kind(const QString& path, bool isDirectory)
    {
        if (isDirectory)
            return fileKind::classify(path, true);
        // Compared as written, so "JPG" and "jpg" take one lookup each.
        const QStringView extension = pathExtension(nameOf(path));
        const auto found = m_kinds.constFind(extension);
        if (found != m_kinds.constEnd())
            return *found;
        const FileKind kind = fileKind::classify(path, false);
        m_extensions.push_back(extension.toString());
        // The key must view the stored string, since `extension` points into `path`, which may not
        // outlive this call. Growing the vector moves the strings but not their characters, so
        // earlier keys stay valid.
        m_kinds.insert(QStringView(m_extensions.back()), kind);
        return kind;
    }

private:
    std::vector<QString> m_extensions; // owns the keys; only ever appended to
    QHash<QStringView, FileKind> m_kinds;
};

std::optional<QString> withoutWww(std::optional<QString> host)
{
    if (host && host->startsWith(u"www."))
        host->remove(0, 4);
    if (host && host->isEmpty())
        return std::nullopt;
    return host;
}

std::optional<FileItem> makeItem(const FolderEntry& entry, KindMemo* memo)
{
    const QStringView name = entry.name();
    if (isSkippedName(name))
        return std::nullopt;
    FileItem item;
    item.url = entry.path;
    // Without a status the entry counts as a file, and its size and identity stay at their
    // defaults.
    item.isDirectory = entry.hasStatus && entry.isDirectory;
    item.kind
        = memo ? memo->kind(entry.path, item.isDirectory) : fileKind::classify(entry.path, item.isDirectory);
    if (entry.hasStatus && !item.isDirectory)
        item.size = entry.size;
    if (entry.hasStatus)
        item.identity = entry.identity;
    item.addedDate = entry.arrivalDate;
    item.originDomain = withoutWww(entry.originHost);
    return item;
}

// A browser creates the final name empty beside "<name>.part" while it downloads.
bool isDownloadPlaceholder(const FolderEntry& entry, const QSet<QString>& partNames)
{
    // An empty "film.mkv" is held back while "film.mkv.part" stands beside it; without that
    // neighbour it gets a card.
    return entry.hasStatus && entry.isRegularFile && entry.size == 0 && !partNames.isEmpty()
        && partNames.contains(entry.name().toString() + QStringLiteral(".part"));
}

} // namespace

std::optional<FileItem> makeItem(const FolderEntry& entry)
{
    return makeItem(entry, nullptr);
}

std::optional<QString> originDomain(const QString& path)
{
    return withoutWww(downloadOrigin::host(path));
}

void sortNewestFirst(QList<FileItem>& items)
{
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(items.size()));
    for (qsizetype index = 0; index < items.size(); ++index) {
        const std::optional<QDateTime>& date = items[index].addedDate;
        // Undated items take the lowest value and so come last; the stable sort keeps equal dates
        // in their incoming order.
        order.emplace_back(date ? date->toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(), index);
    }
    std::stable_sort(
        order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<FileItem> sorted;
    sorted.reserve(items.size());
    // Each index occurs once in `order`, so no item is moved from twice.
    for (const auto& entry : order)
        sorted.append(std::move(items[entry.second]));
    items = std::move(sorted);
}

ScanResult scan(const QString& folder, bool groupRelatedFiles, Batching batching, bool compareContents)
{
    return cards(list(folder), groupRelatedFiles, batching, compareContents);
}

QList<FolderEntry> list(const QString& folder)
{
    QList<QByteArray> partialCopies;
    QList<FolderEntry> entries = listFolder(folder, &partialCopies);
    // These names are native bytes and need converting before they can be joined to the folder
    // path.
    for (const QByteArray& name : std::as_const(partialCopies))
        removeStalePartial(folder + u'/' + pathFromNative(name));
    return entries;
}

Listing::Listing(const QList<FolderEntry>& entries)
{
    m_slots.reserve(entries.size());
    m_index.reserve(entries.size());
    for (const FolderEntry& entry : entries) {
        // The first entry of a path wins; a second would take a slot the index could not reach.
        if (m_index.contains(entry.path))
            continue;
        m_index.insert(entry.path, m_slots.size());
        m_slots.append(entry);
    }
}

bool Listing::update(const QString& path, const std::optional<FolderEntry>& entry)
{
    // The result tells whether the entries changed: removing an unknown path or storing an equal
    // entry gives false.
    const auto found = m_index.constFind(path);
    if (found == m_index.constEnd()) {
        if (!entry)
            return false;
        m_index.insert(path, m_slots.size());
        m_slots.append(entry);
        return true;
    }
    std::optional<FolderEntry>& slot = m_slots[*found];
    if (entry) {
        if (slot == entry)
            return false;
        // A changed entry keeps its slot and so its place in entries().
        slot = entry;
        return true;
    }
    // Emptying the slot instead of removing it keeps the indices of the later slots valid.
    slot.reset();
    m_index.erase(found);
    // Emptied slots are let go once they are as many as the entries.
    if (m_slots.size() > 2 * m_index.size() + 64) {
        // With 100 entries left, this runs from 265 slots on. Order is kept, and each path gets
        // its new index before its entry is moved, because the path is read from that entry.
        QList<std::optional<FolderEntry>> compacted;
        compacted.reserve(m_index.size());
        for (std::optional<FolderEntry>& kept : m_slots) {
            if (kept) {
                m_index[kept->path] = compacted.size();
                compacted.append(std::move(kept));
            }
        }
        m_slots = std::move(compacted);
    }
    return true;
}

QList<FolderEntry> Listing::entries() const
{
    QList<FolderEntry> result;
    result.reserve(m_index.size());
    for (const std::optional<FolderEntry>& slot : m_slots) {
        if (slot)
            result.append(*slot);
    }
    return result;
}

ScanResult cards(
    const QList<FolderEntry>& entries, bool groupRelatedFiles, Batching batching, bool compareContents)
{
    // Collected in a pass of its own, as a placeholder may be listed before its ".part" file.
    QSet<QString> partNames;
    for (const FolderEntry& entry : entries) {
        if (entry.name().endsWith(u".part"))
            partNames.insert(entry.name().toString());
    }

    KindMemo kinds;
    QList<FileItem> items;
    items.reserve(entries.size());
    for (const FolderEntry& entry : entries) {
        if (isDownloadPlaceholder(entry, partNames))
            continue;
        if (std::optional<FileItem> item = makeItem(entry, &kinds))
            items.append(std::move(*item));
    }
    sortNewestFirst(items);

    ScanResult result;
    // Duplicates are marked before grouping, which has to see the marks to leave those cards
    // single.
    result.needsContentPass = markDuplicates(items, compareContents);
    if (groupRelatedFiles)
        items = groupRelated(items);
    result.items = batch(items, batching);
    return result;
}

} // namespace SourceScanner
