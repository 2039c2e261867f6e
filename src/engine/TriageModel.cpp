/*
 * Holds the observable state of one source folder's sorting and tells views when it changes. Most
 * setters compare first, store, emit their signal and, where derived values may depend on the
 * field, call `refreshDerived`, which notifies again only for results that differ. Scanning, name
 * clashes, flights and the deck live in helper objects that the model forwards to. An action first
 * goes through `beginMoving`, which takes the card out of the deck and marks its files as moving,
 * and `launch` then puts its flights in the air. Deck edits end with one `queueEdited`, so that
 * views and derived values catch up together.
 */
#include "engine/TriageModel.h"

#include "app/AppModel.h"
#include "engine/CardListModel.h"
#include "engine/ConflictQueue.h"
#include "engine/FlightListModel.h"
#include "engine/TriageScanner.h"
#include "model/StoredForm.h"

namespace {

// A valid date two thousand years before 1970, standing for "not yet". It has to be valid:
// `msecsTo` gives 0 for an invalid date, which `noteStreak` would take for an action just made.
const QDateTime& distantPast()
{
    static const QDateTime date = QDateTime::fromSecsSinceEpoch(0, Qt::UTC).addYears(-2000);
    return date;
}

// The result tells the setters whether to notify. An equal value is not stored, so setting a field
// to what it already holds emits nothing and cannot set off a loop of updates.
template<typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// A QSet has no dependable order, so the list is sorted to give views the same sequence for the
// same contents.
QStringList sortedList(const QSet<QString>& set)
{
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return list;
}

} // namespace

// The helpers are given this model while the fields declared after them are not constructed yet,
// so their constructors may keep the reference but must not read those fields. `app` may be null;
// the places here that use it check first.
TriageModel::TriageModel(const Source& source, AppModel* app, QObject* parent)
    : QObject(parent)
    , m_source(source)
    , m_app(app)
    , m_deck(*this)
    , m_scanner(new TriageScanner(*this))
    , m_conflicts(new ConflictQueue(this))
    , m_flights(new FlightListModel(this))
    , m_sittingStart(distantPast())
    , m_lastActionAt(distantPast())
{
    // Fires once after the last action; `noteStreak` starts it anew each time, so it runs out only
    // when the actions stop.
    m_streakEnd.setSingleShot(true);
    connect(&m_streakEnd, &QTimer::timeout, this, [this] {
        if (m_streak != 0)
            setStreak(0);
    });
    connect(m_conflicts, &ConflictQueue::shownChanged, this, &TriageModel::conflictChanged);
    // The set of files being checked has no property of its own; cards show it through a role, so
    // the role is refreshed instead of a signal being passed on.
    connect(m_conflicts, &ConflictQueue::checkingIDsChanged, this,
        [this] { m_deck.refreshRoles({CardListModel::IsCheckingRole}); });
    connect(m_scanner, &TriageScanner::isLoadingChanged, this, &TriageModel::isLoadingChanged);
    connect(m_scanner, &TriageScanner::isScanningChanged, this, &TriageModel::isScanningChanged);
    connect(m_scanner, &TriageScanner::scanErrorChanged, this, [this] {
        emit scanErrorChanged();
        refreshDerived();
    });
    if (m_app) {
        // Suggestions follow the projects and the learnt hints.
        connect(m_app, &AppModel::stateChanged, this,
            [this] { m_deck.refreshRoles({CardListModel::SuggestionRole}); });
    }
}

// Releases the fields only: the watcher stops with its release, and the scans and delays still
// under way find the model gone and end there.
TriageModel::~TriageModel() = default;

// A streak timer already running keeps its old delay; the new one applies from the next
// `noteStreak`.
void TriageModel::setTiming(Timing timing)
{
    m_timing = std::move(timing);
}

// Observed fields

void TriageModel::setQueue(const QList<FileItem>& queue)
{
    if (m_deck.cards() == queue)
        return;
    m_deck.reset(queue);
    queueEdited();
}

void TriageModel::removeCardAt(qsizetype index)
{
    m_deck.removeAt(index);
}

void TriageModel::insertCards(qsizetype index, const QList<FileItem>& cards)
{
    m_deck.insert(index, cards);
}

void TriageModel::moveCard(qsizetype from, qsizetype to)
{
    m_deck.move(from, to);
}

void TriageModel::queueEdited()
{
    emit queueChanged();
    refreshDerived();
}

QAbstractListModel* TriageModel::queueModel() const
{
    return m_deck.listModel();
}

// The loading and scanning state is kept by the scanner alone. The setters below emit nothing
// themselves, as the scanner's signals come back through the connections made in the constructor.
bool TriageModel::isLoading() const
{
    return m_scanner->isLoading();
}

void TriageModel::setLoading(bool loading)
{
    m_scanner->setLoading(loading);
}

bool TriageModel::isScanning() const
{
    return m_scanner->isScanning();
}

void TriageModel::setScanning(bool scanning)
{
    m_scanner->setScanning(scanning);
}

const std::optional<QString>& TriageModel::scanError() const
{
    return m_scanner->scanError();
}

void TriageModel::setScanError(const std::optional<QString>& error)
{
    m_scanner->setScanError(error);
}

const QUuid& TriageModel::scanGeneration() const
{
    return m_scanner->scanGeneration();
}

bool TriageModel::isStarted() const
{
    return m_scanner->isStarted();
}

void TriageModel::setStarted(bool started)
{
    m_scanner->setStarted(started);
}

bool TriageModel::isWatching() const
{
    return m_scanner->isWatching();
}

QCoro::Task<> TriageModel::start()
{
    return m_scanner->start();
}

QCoro::Task<> TriageModel::rescan(bool resetBatches)
{
    return m_scanner->rescan(resetBatches);
}

void TriageModel::scheduleRescan()
{
    m_scanner->scheduleRescan();
}

void TriageModel::folderChanged(const DirectoryChanges& changes)
{
    m_scanner->folderChanged(changes);
}

void TriageModel::setUndoing(bool undoing)
{
    if (assign(m_isUndoing, undoing))
        emit isUndoingChanged();
}

const QList<Flight>& TriageModel::flights() const
{
    return m_flights->items();
}

void TriageModel::setFlights(const QList<Flight>& flights)
{
    if (m_flights->items() == flights)
        return;
    m_flights->setItems(flights);
    emit flightsChanged();
    refreshDerived();
}

QAbstractListModel* TriageModel::flightsModel() const
{
    return m_flights;
}

void TriageModel::setReturningIDs(const QSet<QString>& ids)
{
    if (!assign(m_returningIDs, ids))
        return;
    emit returningIDsChanged();
    m_deck.refreshRoles({CardListModel::IsReturningRole});
}

void TriageModel::setBumps(const QHash<FlightAnchor, int>& bumps)
{
    if (assign(m_bumps, bumps))
        emit bumpsChanged();
}

// A new anchor starts from 0, so its first bump gives 1. Counting up, instead of setting a flag,
// makes each of two landings in a row a change that views can see. The edit is made on a copy
// because `setBumps` compares it with the field.
void TriageModel::bump(const FlightAnchor& anchor)
{
    QHash<FlightAnchor, int> bumps = m_bumps;
    bumps[anchor] += 1;
    setBumps(bumps);
}

void TriageModel::setFiledCounts(const QHash<QUuid, int>& counts)
{
    if (!assign(m_filedCounts, counts))
        return;
    emit filedCountsChanged();
    refreshDerived();
}

void TriageModel::setTally(const LandingTally& tally)
{
    if (assign(m_tally, tally))
        emit tallyChanged();
}

void TriageModel::setReceipt(const std::optional<Receipt>& receipt)
{
    if (assign(m_receipt, receipt))
        emit receiptChanged();
}

void TriageModel::setRecentLandings(const QHash<QUuid, QList<FileItem>>& landings)
{
    if (assign(m_recentLandings, landings))
        emit recentLandingsChanged();
}

void TriageModel::setTrashedCount(int count)
{
    if (!assign(m_trashedCount, count))
        return;
    emit trashedCountChanged();
    refreshDerived();
}

void TriageModel::setStreak(int streak)
{
    if (assign(m_streak, streak))
        emit streakChanged();
}

void TriageModel::setClearedCount(int count)
{
    if (assign(m_clearedCount, count))
        emit clearedCountChanged();
}

void TriageModel::setPendingProjectID(const std::optional<QUuid>& id)
{
    if (assign(m_pendingProjectID, id))
        emit pendingProjectIDChanged();
}

QString TriageModel::pendingProjectText() const
{
    return m_pendingProjectID ? stored::uuidText(*m_pendingProjectID) : QString();
}

void TriageModel::setGrid(bool grid)
{
    if (!assign(m_isGrid, grid))
        return;
    emit isGridChanged();
    refreshDerived();
}

void TriageModel::setSelection(const QSet<QString>& selection)
{
    if (!assign(m_selection, selection))
        return;
    emit selectionChanged();
    m_deck.refreshRoles({CardListModel::IsSelectedRole});
    refreshDerived();
}

void TriageModel::setPreviewURL(const std::optional<QString>& url)
{
    if (assign(m_previewURL, url))
        emit previewURLChanged();
}

// Views write plain text, where an empty string means that no preview is open.
void TriageModel::setPreviewURLText(const QString& url)
{
    setPreviewURL(url.isEmpty() ? std::nullopt : std::optional(url));
}

void TriageModel::setPreviewList(const QStringList& urls)
{
    if (assign(m_previewList, urls))
        emit previewListChanged();
}

void TriageModel::setToast(const std::optional<Toast>& toast)
{
    if (assign(m_toast, toast))
        emit toastChanged();
}

const std::optional<ConflictPrompt>& TriageModel::conflict() const
{
    return m_conflicts->shown();
}

void TriageModel::setConflict(const std::optional<ConflictPrompt>& conflict)
{
    m_conflicts->setShown(conflict);
}

// The list itself is handed out for editing in place, so a change made through it emits no signal
// from this model.
QList<ConflictPrompt>& TriageModel::waitingConflicts()
{
    return m_conflicts->waiting();
}

void TriageModel::setMovingIDs(const QSet<QString>& ids)
{
    // A file whose move ended and that no card holds again (as one that failed to move is) has
    // left the folder: the listing lets it go now, so that the watcher's report of it changes
    // nothing and no card is made for it meanwhile.
    for (const QString& url : std::as_const(m_movingIDs)) {
        // Compares the old set with the new one, so this has to run before the assignment below.
        // With {a, b} moving and {b} passed in, only a is looked at. A file that failed to move
        // must therefore be back on a card before it is taken out of the moving files, or the
        // listing forgets it.
        if (!ids.contains(url) && !m_deck.indexHolding(url))
            m_scanner->forgetFile(url);
    }
    if (!assign(m_movingIDs, ids))
        return;
    emit movingIDsChanged();
    refreshDerived();
}

const QSet<QString>& TriageModel::checkingIDs() const
{
    return m_conflicts->checkingIDs();
}

void TriageModel::setCheckingIDs(const QSet<QString>& ids)
{
    m_conflicts->setCheckingIDs(ids);
}

// The getters compute their values afresh; the `m_last` fields serve only to decide on a signal.
// Each is stored before its signal goes out, so a slot that leads back here does not announce the
// same value twice. Exchanging one file for another, for example, leaves the count as it was and
// emits no `fileCountChanged`.
void TriageModel::refreshDerived()
{
    const int files = fileCount();
    if (assign(m_lastFileCount, files))
        emit fileCountChanged();
    const int handled = handledCount();
    if (assign(m_lastHandledCount, handled))
        emit handledCountChanged();
    const bool busy = isBusy();
    if (assign(m_lastIsBusy, busy))
        emit isBusyChanged();
    const bool splittable = canSplit();
    if (assign(m_lastCanSplit, splittable))
        emit canSplitChanged();
}

// Plain fields

void TriageModel::setHistory(const QList<HistoryEntry>& history)
{
    // The history call stands first in the condition so that the entries are stored even without
    // an application model.
    if (m_history.set(history) && m_app)
        m_app->projects().forgetLastCreation();
}

void TriageModel::pushHistory(const HistoryEntry& entry)
{
    if (m_history.push(entry) && m_app)
        m_app->projects().forgetLastCreation();
}

// The streak and cards in motion

void TriageModel::noteStreak()
{
    const QDateTime now = m_timing.now();
    // Reads the time of the previous action, so it must come before that time is overwritten.
    // Actions at 0, 1000 and 2399 ms count 1, 2 and 3; one at 3799 ms is exactly 1400 ms later,
    // which is outside the window, and starts again at 1.
    setStreak(m_lastActionAt.msecsTo(now) < streakWindowMs ? m_streak + 1 : 1);
    m_lastActionAt = now;
    m_streakEnd.start(m_timing.streakEndDelay);
}

// A card that is not in the deck is still deselected and has its files marked as moving.
void TriageModel::beginMoving(FileItem card)
{
    if (const auto index = m_deck.indexOf(card.url)) {
        removeCardAt(*index);
        queueEdited();
    }

    QSet<QString> selection = m_selection;
    selection.remove(card.url);
    setSelection(selection);

    // Moving is tracked by file, not by card, so every member is added. The set is built whole and
    // assigned once, for a single signal.
    const QList<FileItem> members = card.members();
    QSet<QString> moving = m_movingIDs;
    for (const FileItem& member : members)
        moving.insert(member.url);
    setMovingIDs(moving);
    // Comes after the card has left the deck, so that only the cards that remain are searched for
    // copies.
    unmarkCopiesOf(members);
}

// Works in two passes: it first collects the cards that hold a copy, then replaces them. Positions
// are not kept between the passes because each replacement edits the deck; cards are found again
// by URL. A card holding copies of two leaving files is in the set once and loses both marks in
// one replacement.
void TriageModel::unmarkCopiesOf(const QList<FileItem>& leaving)
{
    QSet<QString> originals;
    QSet<QString> holders;
    for (const FileItem& file : leaving) {
        const QSet<QString> copies = m_deck.copiesOf(file.url);
        if (copies.isEmpty())
            continue;
        originals.insert(file.url);
        for (const QString& copy : copies) {
            if (const auto index = m_deck.indexHolding(copy))
                holders.insert(m_deck.cards()[*index].url);
        }
    }
    for (const QString& holder : std::as_const(holders)) {
        if (const std::optional<FileItem> card = queuedCard(holder))
            replaceCard(*card, {withoutMarksFor(*card, originals)});
    }
}

// Works on its own copy of the card and goes down through the companions. Only marks naming one of
// `originals` are cleared; a mark for a file that stays is kept.
FileItem TriageModel::withoutMarksFor(FileItem card, const QSet<QString>& originals)
{
    if (card.duplicateOf && originals.contains(*card.duplicateOf))
        card.duplicateOf.reset();
    for (FileItem& companion : card.companions)
        companion = withoutMarksFor(companion, originals);
    return card;
}

// Only the URL of `card` is used to find it; if the deck has no such card, nothing happens. The
// replacement takes its position: two cards in place of the one at 3 stand at 3 and 4, and later
// cards move back by one. An empty list just removes the card.
void TriageModel::replaceCard(FileItem card, QList<FileItem> replacement)
{
    const auto position = m_deck.indexOf(card.url);
    if (!position)
        return;
    // An identical card is left alone, sparing views a removal and an insertion that would change
    // nothing.
    if (replacement.size() == 1 && m_deck.cards()[*position] == replacement.first())
        return;
    removeCardAt(*position);
    insertCards(*position, replacement);
    queueEdited();
}

void TriageModel::launch(const Flight& flight)
{
    launch(QList<Flight> {flight});
}

// With 11 flights in the air and 3 started there are 14, so the two oldest land and 12 remain.
// With 5 in the air and 20 started the limit rises to 20, so all 5 older ones land and the new
// ones stay. `earlier` counts the older flights down, which ends the loop before it reaches this
// action's own.
void TriageModel::launch(const QList<Flight>& started)
{
    if (started.isEmpty())
        return;
    // New flights are appended, which keeps the oldest at the front, where the loop takes them.
    setFlights(m_flights->items() + started);
    // Landing takes each flight out of the list; those of this action are at its end.
    for (qsizetype earlier = flights().size() - started.size();
         earlier > 0 && flights().size() > std::max(flightsAtOnce, started.size()); --earlier)
        land(flights().first().id);
}

void TriageModel::land(const QString& flightID)
{
    land(stored::uuidFromText(flightID));
}

// For views

void TriageModel::startFromView()
{
    // The returned task is dropped on purpose: a QCoro task starts running at the call and goes on
    // without its handle.
    start();
}

void TriageModel::refresh()
{
    rescan(false);
}

// The id is compared so that a late dismissal of an earlier toast does not take away the one shown
// now.
void TriageModel::dismissToast(const QString& id)
{
    if (m_toast && m_toast->idText() == id)
        setToast(std::nullopt);
}

// Returns a copy, which stays valid while the caller edits the deck.
std::optional<FileItem> TriageModel::queuedCard(const QString& url) const
{
    const auto index = m_deck.indexOf(url);
    return index ? std::optional(m_deck.cards()[*index]) : std::nullopt;
}

// Without a receipt the value is an invalid QVariant, which QML reads as undefined.
QVariant TriageModel::receiptValue() const
{
    return m_receipt ? QVariant::fromValue(*m_receipt) : QVariant();
}

void TriageModel::markReceiptPrinted(int sitting)
{
    if (!m_receipt || m_receipt->sitting != sitting || m_receipt->printed)
        return;
    // The change is made on a copy: edited in place, the field would equal the new value and
    // `setReceipt` would emit nothing.
    Receipt printed = *m_receipt;
    printed.printed = true;
    setReceipt(printed);
}

QStringList TriageModel::returningIDList() const
{
    return sortedList(m_returningIDs);
}

QStringList TriageModel::selectionList() const
{
    return sortedList(m_selection);
}

QStringList TriageModel::movingIDList() const
{
    return sortedList(m_movingIDs);
}

QVariant TriageModel::toastValue() const
{
    return m_toast ? QVariant::fromValue(*m_toast) : QVariant();
}

// Flattens the prompt into a map that QML can read by key, built anew at each read. The ids are
// given as text, the form in which a view passes the prompt's id back with its answer. A role
// without a folder gets an empty label instead of being looked up.
QVariant TriageModel::conflictValue() const
{
    const std::optional<ConflictPrompt>& shown = conflict();
    if (!shown)
        return {};
    return QVariantMap {{"id", stored::uuidText(shown->id)}, {"item", cardMap(shown->item)},
        {"existing", shown->existing}, {"projectID", stored::uuidText(shown->project.id)},
        {"projectName", shown->project.name},
        {"roleLabel", shown->role.folder.isEmpty() ? QString() : Role::labelForFolder(shown->role.folder)}};
}
