// How a sorting model keeps its deck in step with its folder: scans, the folder watcher and the
// names it reports.

#include "engine/TriageScanner.h"

#include "engine/SourceScanner.h"
#include "engine/TriageModel.h"
#include "model/DirectoryWatcher.h"
#include "platform/Background.h"
#include "platform/FolderListing.h"
#include "platform/Preferences.h"

#include <QPointer>

namespace {

// How many entries of a folder's listing its first cards are made from.
constexpr qsizetype firstListingPart = 1000;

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

} // namespace

TriageScanner::TriageScanner(TriageModel& model)
    : QObject(&model)
    , m_model(model)
{
    m_rescanDelay.setSingleShot(true);
    connect(&m_rescanDelay, &QTimer::timeout, this, [this] { runRescan(false, m_rescanTicket); });
}

// The watcher stops with its release; scans still under way find the scanner gone and end there.
TriageScanner::~TriageScanner() = default;

void TriageScanner::setLoading(bool loading)
{
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void TriageScanner::setScanning(bool scanning)
{
    if (m_isScanning == scanning)
        return;
    m_isScanning = scanning;
    emit isScanningChanged();
}

void TriageScanner::setScanError(const std::optional<QString>& error)
{
    if (m_scanError == error)
        return;
    m_scanError = error;
    emit scanErrorChanged();
}

void TriageScanner::forgetFile(const QString& url)
{
    if (m_listing)
        m_listing->update(url, std::nullopt);
}

QCoro::Task<> TriageScanner::start()
{
    if (m_isStarted)
        co_return;
    m_isStarted = true;
    co_await rescan(false);
}

QCoro::Task<> TriageScanner::rescan(bool resetBatches)
{
    return runRescan(resetBatches, std::nullopt);
}

void TriageScanner::scheduleRescan()
{
    m_needsFullRescan = true;
    ++m_rescanTicket;
    m_rescanDelay.start(m_model.timing().rescanDelay);
}

void TriageScanner::folderChanged(const DirectoryChanges& changes)
{
    if (changes.needsRescan)
        m_needsFullRescan = true;
    for (const QByteArray& name : changes.names) {
        if (!name.startsWith('.')) // hidden: never listed
            m_changedNames.insert(name);
    }
    ++m_rescanTicket;
    m_rescanDelay.start(m_model.timing().rescanDelay);
}

// `debounce` is the folder change a debounced scan answers; a later change drops its results,
// as its own scan follows shortly. A debounced scan reads only the names the watcher gave, unless
// they can't tell what changed or a whole scan is under way.
QCoro::Task<> TriageScanner::runRescan(bool resetBatches, std::optional<quint64> debounce)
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
        m_model.forgetUnbatched();
    const QString folder = m_model.sourcePath();
    // The listing covers every change reported so far.
    m_needsFullRescan = false;
    m_changedNames.clear();
    ++m_fullScans;

    const auto counts = [&] {
        return self && self->m_scanGeneration == generation
            && (!debounce || *debounce == self->m_rescanTicket);
    };

    try {
        if (m_model.isLoading() && !resetBatches) {
            // A large folder shows its first cards from the first part of its listing; the rest
            // fills in behind them.
            const auto firstPart = [folder, settings] {
                const QList<FolderEntry> entries = listFolder(folder, nullptr, firstListingPart);
                return std::pair {entries.size() >= firstListingPart,
                    SourceScanner::cards(entries, settings.groupRelatedFiles, settings.batching, false)};
            };
            const auto first = co_await inBackground(firstPart);
            if (counts() && first.first && !first.second.items.isEmpty()) {
                setScanError(std::nullopt);
                m_model.applyScan(first.second.items, false);
                m_showsPart = true;
            }
        }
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
            m_model.applyScan(fast.items, resetBatches, m_showsPart);
            m_showsPart = false;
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
                    m_model.applyScan(full.items, resetBatches);
            }
        }
    } catch (const Failure& failure) {
        if (counts()) {
            m_listing.reset();
            setScanError(failure.message());
            setLoading(false);
            m_model.setPendingProjectID(std::nullopt);
            m_model.setSelection({});
        }
    }
    if (self)
        --m_fullScans;
    if (self && m_scanGeneration == generation)
        setScanning(false);
}

QCoro::Task<> TriageScanner::runUpdate(quint64 ticket)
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

    const QString folder = m_model.sourcePath();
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
        const bool unseen = !entry && !m_model.deck().indexHolding(path) && !m_model.deck().hasCopiesOf(path)
            && !path.endsWith(QLatin1String(".part"));
        if (m_listing->update(path, entry) && !unseen)
            m_deckBehindListing = true;
    }
    if (m_deckBehindListing)
        co_await remakeCards(current);
    if (self && self->m_scanGeneration == generation)
        setScanning(false);
}

QCoro::Task<bool> TriageScanner::remakeCards(std::function<bool()> current)
{
    const ScanSettings settings = currentScanSettings();
    const QList<FolderEntry> entries = m_listing->entries();
    const auto fastPass = cardMaking(entries, settings, false);
    const SourceScanner::ScanResult fast = co_await inBackground(fastPass);
    if (!current())
        co_return false;
    m_model.applyScan(fast.items, false);
    m_deckBehindListing = false;
    if (fast.needsContentPass) {
        const auto contentPass = cardMaking(entries, settings, true);
        const SourceScanner::ScanResult full = co_await inBackground(contentPass);
        if (!current())
            co_return false;
        m_model.applyScan(full.items, false);
    }
    co_return true;
}

