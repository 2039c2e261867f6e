// How a sorting model keeps its deck in step with its folder: scans, the merge of a fresh scan
// into the deck the user is working through, and the folder watcher.

#include "engine/TriageModel.h"

#include "app/AppModel.h"
#include "engine/SourceScanner.h"
#include "model/DirectoryWatcher.h"
#include "platform/Background.h"
#include "platform/FolderListing.h"
#include "platform/Preferences.h"

#include <QPointer>

namespace {

struct ScanSettings
{
    bool groupRelatedFiles = true;
    Batching batching = Batching::sitting;
};

// Read at every scan, so a changed setting applies from the next one.
ScanSettings currentScanSettings()
{
    const Preferences& preferences = Preferences::shared();
    const QVariant grouping = preferences.value(QStringLiteral("groupRelatedFiles"));
    return {grouping.isValid() ? grouping.toBool() : true,
        batching::fromString(preferences.stringValue(QStringLiteral("batchDownloads")))
            .value_or(Batching::sitting)};
}

// The work of making the cards from a listing, for the background.
auto cardMaking(const QList<FolderEntry>& entries, const ScanSettings& settings, bool compareContents)
{
    return [entries, settings, compareContents] {
        return SourceScanner::cards(entries, settings.groupRelatedFiles, settings.batching, compareContents);
    };
}

bool anyMemberIn(const FileItem& card, const QSet<QString>& urls)
{
    if (urls.isEmpty())
        return false;
    const QList<FileItem> members = card.members();
    return std::any_of(
        members.cbegin(), members.cend(), [&](const FileItem& member) { return urls.contains(member.url); });
}

} // namespace

QCoro::Task<> TriageModel::start()
{
    if (m_isStarted)
        co_return;
    m_isStarted = true;
    co_await rescan(false);
}

QCoro::Task<> TriageModel::rescan(bool resetBatches)
{
    return runRescan(resetBatches, std::nullopt);
}

void TriageModel::scheduleRescan()
{
    m_needsFullRescan = true;
    ++m_rescanTicket;
    m_rescanDelay.start(m_timing.rescanDelay);
}

void TriageModel::folderChanged(const DirectoryChanges& changes)
{
    if (changes.needsRescan)
        m_needsFullRescan = true;
    for (const QByteArray& name : changes.names) {
        if (!name.startsWith('.')) // hidden: never listed
            m_changedNames.insert(name);
    }
    ++m_rescanTicket;
    m_rescanDelay.start(m_timing.rescanDelay);
}

// `debounce` is the folder change a debounced scan answers; a later change drops its results,
// as its own scan follows shortly. A debounced scan reads only the names the watcher gave, unless
// they can't tell what changed or a whole scan is under way.
QCoro::Task<> TriageModel::runRescan(bool resetBatches, std::optional<quint64> debounce)
{
    if (debounce && !resetBatches && !m_needsFullRescan && m_listing && m_fullScans == 0) {
        co_await runUpdate(*debounce);
        co_return;
    }
    QPointer self(this);
    const QUuid generation = QUuid::createUuid();
    m_scanGeneration = generation;
    setScanning(true);
    const ScanSettings settings = currentScanSettings();
    if (resetBatches)
        m_unbatchedIDs.clear();
    const QString folder = m_source.path;
    // The listing covers every change reported so far.
    m_needsFullRescan = false;
    m_changedNames.clear();
    ++m_fullScans;

    const auto counts = [&] {
        return self && self->m_scanGeneration == generation
            && (!debounce || *debounce == self->m_rescanTicket);
    };

    try {
        const auto fastPass = [folder, settings] {
            QList<FolderEntry> entries = SourceScanner::list(folder);
            SourceScanner::ScanResult result
                = SourceScanner::cards(entries, settings.groupRelatedFiles, settings.batching, false);
            return std::pair {std::move(entries), std::move(result)};
        };
        const auto listed = co_await inBackground(fastPass);
        const QList<FolderEntry>& entries = listed.first;
        const SourceScanner::ScanResult& fast = listed.second;
        if (!counts() && self)
            self->m_needsFullRescan = true; // the scan that follows reads the whole folder too
        if (counts()) {
            setScanError(std::nullopt);
            applyScan(fast.items, resetBatches);
            m_listing = std::make_unique<SourceScanner::Listing>(entries);
            m_deckBehindListing = false;
            m_watcher
                = DirectoryWatcher::create(folder, [weak = QPointer(this)](const DirectoryChanges& changes) {
                      if (weak)
                          weak->folderChanged(changes);
                  });
            if (fast.needsContentPass) {
                // Only the files of copy-names are read; the listing is not made again.
                const auto contentPass = cardMaking(entries, settings, true);
                const SourceScanner::ScanResult full = co_await inBackground(contentPass);
                if (counts())
                    applyScan(full.items, resetBatches);
            }
        }
    } catch (const Failure& failure) {
        if (counts()) {
            m_listing.reset();
            setScanError(failure.message());
            setLoading(false);
            setPendingProjectID(std::nullopt);
            setSelection({});
        }
    }
    if (self)
        --m_fullScans;
    if (self && m_scanGeneration == generation)
        setScanning(false);
}

QCoro::Task<> TriageModel::runUpdate(quint64 ticket)
{
    QPointer self(this);
    const QUuid generation = QUuid::createUuid();
    m_scanGeneration = generation;
    const auto current = [self, generation, ticket] {
        return self && self->m_scanGeneration == generation && ticket == self->m_rescanTicket;
    };
    const QList<QByteArray> names(m_changedNames.cbegin(), m_changedNames.cend());
    m_changedNames.clear();
    if (names.isEmpty() && !m_deckBehindListing)
        co_return;
    setScanning(true);

    const QString folder = m_source.path;
    const auto read = [folder, names] {
        QList<std::pair<QString, std::optional<FolderEntry>>> found;
        found.reserve(names.size());
        for (const QByteArray& name : names)
            found.append({folderEntryPath(folder, name), readFolderEntry(folder, name)});
        return found;
    };
    const auto found = co_await inBackground(read);
    if (!current()) {
        if (!self)
            co_return;
        m_changedNames.unite(QSet<QByteArray>(names.cbegin(), names.cend())); // read again later
        if (m_scanGeneration == generation)
            setScanning(false);
        co_return;
    }
    for (const auto& [path, entry] : found) {
        // A file gone that no card shows, no card is a copy of and that makes no download
        // placeholder a file again (one of ours, moved away) leaves the deck as it is.
        const bool unseen = !entry && !m_deck.indexHolding(path) && !m_deck.hasCopiesOf(path)
            && !path.endsWith(QLatin1String(".part"));
        if (m_listing->update(path, entry) && !unseen)
            m_deckBehindListing = true;
    }
    if (m_deckBehindListing)
        co_await remakeCards(current);
    if (self && self->m_scanGeneration == generation)
        setScanning(false);
}

QCoro::Task<bool> TriageModel::remakeCards(std::function<bool()> current)
{
    const ScanSettings settings = currentScanSettings();
    const QList<FolderEntry> entries = m_listing->entries();
    const auto fastPass = cardMaking(entries, settings, false);
    const SourceScanner::ScanResult fast = co_await inBackground(fastPass);
    if (!current())
        co_return false;
    applyScan(fast.items, false);
    m_deckBehindListing = false;
    if (fast.needsContentPass) {
        const auto contentPass = cardMaking(entries, settings, true);
        const SourceScanner::ScanResult full = co_await inBackground(contentPass);
        if (!current())
            co_return false;
        applyScan(full.items, false);
    }
    co_return true;
}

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
void TriageModel::applyScan(const QList<FileItem>& cards, bool resetBatches)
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
    for (const FileItem& card : cards) {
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
    if (m_isLoading) {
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
            if (position == 0 && !resetBatches && ownerCard.isBatch) {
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
    for (qsizetype index = 0; index < arrivals.size(); ++index)
        kept.insert(insertAt + index, arrivals[index]);
    setQueue(kept);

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
    if (m_scanError || !m_app)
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
