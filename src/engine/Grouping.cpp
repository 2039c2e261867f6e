/*
 * Joins related cards of a list in two passes. The first joins cards that share a stem, such as an
 * archive and its unpacked folder, or different formats added close together. The second runs over
 * that result and joins numbered versions or camera shots whose added dates fit into one window.
 * Both passes only record rows in a `Joins` while they work and build the new list at the end, so
 * row numbers stay valid throughout.
 */
#include "engine/Grouping.h"

#include "engine/ScanSupport.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

size_t qHash(const SimilarNameKey& key, size_t seed) noexcept
{
    QtPrivate::QHashCombine combine;
    seed = combine(seed, static_cast<int>(key.family));
    seed = combine(seed, key.name);
    seed = combine(seed, key.kind);
    // An absent domain hashes like an empty one. At worst that costs a collision, since QHash
    // settles a match by equality.
    return combine(seed, key.domain.value_or(QString()));
}

namespace SourceScanner {

namespace {

// In milliseconds, like the added dates it is compared with.
constexpr qint64 windowMsecs = relatedWindowSeconds * 1000;

bool isAsciiDigit(QChar c)
{
    // QChar::isDigit would also accept the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

// The number of ASCII digits at the end of `text`.
qsizetype trailingDigits(QStringView text)
{
    qsizetype count = 0;
    while (count < text.size() && isAsciiDigit(text[text.size() - 1 - count]))
        ++count;
    return count;
}

// "<name>[ _.-]v<1 to 6 digits>": the name part.
std::optional<QStringView> versionName(QStringView stem)
{
    const qsizetype digits = trailingDigits(stem);
    if (digits < 1 || digits > 6)
        return std::nullopt;
    // For "report_v2", one digit puts `v` at 9 - 1 - 1 = 7; character 6 is the separator, and the
    // left 6 characters, "report", are the name. Requiring at least 2 leaves room for a separator
    // and one character of name. Only a small "v" matches, so the stem must be lowercased already.
    const qsizetype v = stem.size() - digits - 1;
    if (v < 2 || stem[v] != u'v' || !QStringView(u" _.-").contains(stem[v - 1]))
        return std::nullopt;
    return stem.left(v - 1);
}

// "(img|dsc|dscn|dscf)[_-]?<4 to 6 digits>": the prefix and the counter's block of a hundred.
std::optional<QString> cameraFamily(QStringView stem)
{
    // A prefix that fails doesn't end the search: "dscn0042" starts with "dsc", but "n0042" is no
    // counter, so the loop goes on to "dscn".
    for (const QStringView prefix : {u"img", u"dsc", u"dscn", u"dscf"}) {
        if (!stem.startsWith(prefix))
            continue;
        QStringView counter = stem.mid(prefix.size());
        if (counter.startsWith(u'_') || counter.startsWith(u'-'))
            counter = counter.mid(1);
        // Dropping the last two digits makes the block: "img_1234" and "img_1299" both give
        // "img:12", while "img_1300" gives "img:13".
        if (counter.size() >= 4 && counter.size() <= 6 && trailingDigits(counter) == counter.size())
            return prefix.toString() + u':' + counter.chopped(2).toString();
    }
    return std::nullopt;
}

bool containsLetter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

struct Candidate
{
    qsizetype index = 0;
    FileKind kind = FileKind::other;
    QStringView extension;
    std::optional<qint64> added;
};

// Gives the same answer whichever card comes first. A folder goes only with an archive, whatever
// their dates; two other cards need different extensions and added dates within the window, and a
// missing date rules them out.
bool related(const Candidate& member, const Candidate& candidate)
{
    const bool memberFolder = member.kind == FileKind::folder;
    const bool candidateFolder = candidate.kind == FileKind::folder;
    if (memberFolder || candidateFolder)
        return (memberFolder && candidate.kind == FileKind::archive)
            || (candidateFolder && member.kind == FileKind::archive);
    return member.extension.compare(candidate.extension, Qt::CaseInsensitive) != 0 && member.added
        && candidate.added && std::abs(*member.added - *candidate.added) <= windowMsecs;
}

// Grows a cluster from its seed, taking each time the first remaining card related to any member,
// so chains of cards each close to the next join however long they are.
QList<Candidate> takeCluster(QList<Candidate>& remaining)
{
    // The list must not be empty. Cards that join are taken out of it, and the caller goes on with
    // those left.
    QList<Candidate> cluster {remaining.takeFirst()};
    for (bool grew = true; grew;) {
        grew = false;
        for (qsizetype index = 0; index < remaining.size() && !grew; ++index) {
            const Candidate& candidate = remaining[index];
            if (std::any_of(cluster.cbegin(), cluster.cend(),
                    [&](const Candidate& member) { return related(member, candidate); })) {
                cluster.append(remaining.takeAt(index));
                // Ends this scan, since `takeAt` has shifted the rows. The next one starts from
                // the front again, because the new member may be related to a card already passed
                // over.
                grew = true;
            }
        }
    }
    return cluster;
}

// Pass A: files sharing a stem.
QList<FileItem> groupStems(const QList<FileItem>& items)
{
    // Buckets of cards by stem, as chains through `next` in list order; most stems have one card.
    struct Chain
    {
        qsizetype first = 0;
        qsizetype last = 0;
    };
    QHash<QString, Chain> chains;
    chains.reserve(items.size());
    // Each row is in one chain at most, so one array serves them all; -1 marks a chain's end.
    std::vector<qsizetype> next(size_t(items.size()), -1);
    for (qsizetype index = 0; index < items.size(); ++index) {
        // Cards marked as copies stay out of stem groups.
        if (items[index].duplicateOf)
            continue;
        QString stem = stemKey(items[index]);
        const auto position = chains.find(stem);
        if (position == chains.end()) {
            chains.insert(std::move(stem), Chain {index, index});
            continue;
        }
        next[size_t(position->last)] = index;
        position->last = index;
    }

    Joins joins(items.size());
    for (const Chain& chain : std::as_const(chains)) {
        if (chain.first == chain.last)
            continue;
        QList<Candidate> bucket;
        for (qsizetype index = chain.first; index >= 0; index = next[size_t(index)]) {
            const FileItem& card = items[index];
            std::optional<qint64> added;
            if (card.addedDate)
                added = card.addedDate->toMSecsSinceEpoch();
            bucket.append({index, card.kind, pathExtension(nameOf(card.url)), added});
        }
        // Each turn takes at least the seed out of the bucket, so the loop ends. A cluster of one
        // is dropped, and its card stays as it is.
        while (bucket.size() > 1) {
            const QList<Candidate> cluster = takeCluster(bucket);
            if (cluster.size() < 2)
                continue;
            QList<qsizetype> indices;
            QList<FileItem> members;
            for (const Candidate& member : cluster) {
                indices.append(member.index);
                members.append(items[member.index]);
            }
            // An unpacked folder leads its archive, so the card is the folder's.
            const auto folder = std::find_if(members.begin(), members.end(),
                [](const FileItem& member) { return member.kind == FileKind::folder; });
            // Brings the folder to the front and keeps the order of the others: an archive
            // followed by its folder becomes the folder followed by the archive.
            if (folder != members.end())
                std::rotate(members.begin(), folder, folder + 1);
            joins.join(indices, *FileItem::group(members));
        }
    }
    return joins.apply(items);
}

} // namespace

namespace {

// The stem before lowercasing.
QStringView stemOf(const FileItem& card)
{
    const QStringView name = nameOf(card.url);
    // A dot in a plain folder's name starts no extension, so the whole name counts.
    if (card.isDirectory && card.kind == FileKind::folder)
        return name;
    QStringView stem = deletingPathExtension(name);
    // Takes both extensions off "photos.tar.gz", so that it shares the stem "photos" with the
    // folder unpacked from it.
    if (const QStringView inner = pathExtension(stem);
        inner.size() == 3 && inner.compare(u"tar", Qt::CaseInsensitive) == 0)
        stem = deletingPathExtension(stem);
    return stem;
}

// Whether a stem could belong to a family, tested on the stem as written so that the many names
// that can't need no lowercased copy.
bool mayHaveFamily(QStringView stem, FileKind kind)
{
    // A refusal here is final, so this must let through every stem that `versionName` or
    // `cameraFamily` would accept; letting through more only costs time. It therefore accepts
    // either case, and "dsc" stands for the longer prefixes as well.
    const qsizetype digits = trailingDigits(stem);
    if (digits == 0)
        return false;
    const qsizetype v = stem.size() - digits - 1;
    const bool version = v >= 2 && (stem[v] == u'v' || stem[v] == u'V');
    const bool camera = (kind == FileKind::image || kind == FileKind::video)
        && (stem.startsWith(u"img", Qt::CaseInsensitive) || stem.startsWith(u"dsc", Qt::CaseInsensitive));
    return version || camera;
}

} // namespace

QString stemKey(const FileItem& card)
{
    return lowercased(stemOf(card));
}

std::optional<SimilarNameKey> similarNameKey(const FileItem& card)
{
    if (card.isDirectory || card.duplicateOf || card.kind == FileKind::archive)
        return std::nullopt;
    if (!mayHaveFamily(stemOf(card), card.kind))
        return std::nullopt;
    const QString stem = stemKey(card);
    SimilarNameKey key;
    // A name without a letter makes no version family: "2024_v3" passes `versionName` with "2024"
    // but is turned down here.
    if (const auto name = versionName(stem); name && containsLetter(*name)) {
        key.family = SimilarNameKey::Family::version;
        key.name = name->toString();
    } else if (card.kind != FileKind::image && card.kind != FileKind::video) {
        return std::nullopt;
    } else if (auto family = cameraFamily(stem)) {
        key.family = SimilarNameKey::Family::camera;
        key.name = std::move(*family);
    } else {
        return std::nullopt;
    }
    // Kind and domain are part of the key, so cards from different sites, or of different kinds,
    // don't join however alike their names are. Domains are lowercased because host names ignore
    // case.
    key.kind = card.kind;
    if (card.originDomain)
        key.domain = card.originDomain->toLower();
    return key;
}

QList<FileItem> groupFamilies(const QList<FileItem>& items)
{
    struct Cluster
    {
        QList<qsizetype> cards;
        QList<FileItem> members;
        DateSpan span;
    };
    // Holds at most one growing cluster for each key.
    QHash<SimilarNameKey, Cluster> open;
    Joins joins(items.size());

    const auto close = [&](QHash<SimilarNameKey, Cluster>::iterator position) {
        // Moved out first, because the erase destroys the entry and ends the iterator.
        const Cluster cluster = std::move(*position);
        open.erase(position);
        QSet<QString> stems;
        for (const FileItem& member : cluster.members)
            stems.insert(stemKey(member));
        if (stems.size() < 2)
            return; // one name in several formats is no family
        joins.join(cluster.cards, *FileItem::group(cluster.members));
    };

    for (qsizetype index = 0; index < items.size(); ++index) {
        const FileItem& card = items[index];
        // Most cards belong to no family; that is decided without listing their members.
        std::optional<SimilarNameKey> key = similarNameKey(card.isBatch ? card.members().first() : card);
        if (!key)
            continue;
        const QList<FileItem> members = card.members();
        // One member without an added date or with another key keeps the whole card out, since a
        // card is joined whole or not at all.
        const bool sameFamily = std::all_of(members.cbegin(), members.cend(),
            [&](const FileItem& member) { return member.addedDate && similarNameKey(member) == key; });
        const std::optional<DateSpan> span = dateSpan(card);
        if (!sameFamily || !span || span->latest - span->earliest > windowMsecs)
            continue;

        auto position = open.find(*key);
        // The window limits the whole cluster, not the gap to the nearest card, so chains can't
        // grow as they do for stems. With a window of 10, dates 0 and 6 join, but 12 would stretch
        // the span to 12, so it closes that cluster and starts its own.
        if (position != open.end()
            && std::max(position->span.latest, span->latest)
                    - std::min(position->span.earliest, span->earliest)
                > windowMsecs) {
            close(position);
            position = open.end();
        }
        if (position == open.end()) {
            open.insert(*key, Cluster {{index}, members, *span});
            continue;
        }
        position->cards.append(index);
        position->members.append(members);
        position->span = DateSpan {
            std::min(position->span.earliest, span->earliest), std::max(position->span.latest, span->latest)};
    }
    // Clusters still open at the end of the list are joined too; `begin` is fetched anew each time
    // because closing erases the entry.
    while (!open.isEmpty())
        close(open.begin());
    return joins.apply(items);
}

QList<FileItem> groupRelated(const QList<FileItem>& items)
{
    // Stems go first, so that one shot in several formats is already a single card when families
    // are sought.
    return groupFamilies(groupStems(items));
}

} // namespace SourceScanner
