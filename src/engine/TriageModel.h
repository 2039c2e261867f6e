#pragma once

#include "app/AppRecords.h"
#include "engine/DeckQueue.h"
#include "engine/SittingSummary.h"
#include "engine/TriageRecords.h"
#include "engine/UndoHistory.h"
#include "model/FileItem.h"
#include "model/Source.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "model/FileOperations.h"

class AnnouncedSteps;

class AppModel;
class CardListModel;
class ConflictQueue;
class TriageScanner;
struct DirectoryChanges;
class Failure;
class FlightListModel;

// The sorting model of one source folder: its deck of cards kept in step with the folder, what
// each card is suggested for, filing, trash, undo and name clashes with their file tasks, the
// landings, the streak, the grid selection and the preview.
//
// Lives on the main thread. The application model deletes it (later) when its source goes; the
// scans and delays still under way then end without touching it, while file tasks still under
// way finish their file work and write it to the moves log (and learn hints through the
// application model). RunningFileTasks counts those tasks across every model.
class TriageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application model")

    Q_PROPERTY(QString sourceName READ sourceName CONSTANT)
    Q_PROPERTY(QString sourcePath READ sourcePath CONSTANT)
    Q_PROPERTY(QAbstractListModel* queue READ queueModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(QString scanError READ scanErrorText NOTIFY scanErrorChanged)
    Q_PROPERTY(bool isUndoing READ isUndoing NOTIFY isUndoingChanged)
    Q_PROPERTY(QAbstractListModel* flights READ flightsModel CONSTANT)
    Q_PROPERTY(QStringList returningIDs READ returningIDList NOTIFY returningIDsChanged)
    // Flights that reached the deck (cards coming back) and the Trash; the slots' own are on
    // the sorting screen's slot list.
    Q_PROPERTY(int deckBumps READ deckBumps NOTIFY bumpsChanged)
    Q_PROPERTY(int trashBumps READ trashBumps NOTIFY bumpsChanged)
    Q_PROPERTY(QVariant receipt READ receiptValue NOTIFY receiptChanged)
    Q_PROPERTY(int trashedCount READ trashedCount NOTIFY trashedCountChanged)
    Q_PROPERTY(int streak READ streak NOTIFY streakChanged)
    Q_PROPERTY(int clearedCount READ clearedCount NOTIFY clearedCountChanged)
    Q_PROPERTY(QString pendingProjectID READ pendingProjectText NOTIFY pendingProjectIDChanged)
    Q_PROPERTY(bool isGrid READ isGrid NOTIFY isGridChanged)
    Q_PROPERTY(QStringList selection READ selectionList NOTIFY selectionChanged)
    Q_PROPERTY(QString previewURL READ previewURLText WRITE setPreviewURLText NOTIFY previewURLChanged)
    Q_PROPERTY(QStringList previewList READ previewList NOTIFY previewListChanged)
    Q_PROPERTY(QVariant toast READ toastValue NOTIFY toastChanged)
    Q_PROPERTY(QVariant conflict READ conflictValue NOTIFY conflictChanged)
    Q_PROPERTY(QStringList movingIDs READ movingIDList NOTIFY movingIDsChanged)
    // Derived from the fields above.
    Q_PROPERTY(int fileCount READ fileCount NOTIFY fileCountChanged)
    Q_PROPERTY(int handledCount READ handledCount NOTIFY handledCountChanged)
    Q_PROPERTY(bool isBusy READ isBusy NOTIFY isBusyChanged)
    Q_PROPERTY(bool canSplit READ canSplit NOTIFY canSplitChanged)

public:
    // The clock and the delays; tests shorten the delays and set the time.
    struct Timing
    {
        std::chrono::milliseconds rescanDelay {400};
        std::chrono::milliseconds streakEndDelay {2000};
        std::chrono::milliseconds conflictPause {350}; // between two name-clash prompts
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    };

    // Actions closer together than this make a streak.
    static constexpr qint64 streakWindowMs = 1400;
    // How many cards may be in the air when another action starts; its own may add to them.
    static constexpr qsizetype flightsAtOnce = 12;

    TriageModel(const Source& source, AppModel* app, QObject* parent = nullptr);
    ~TriageModel() override;

    void setTiming(Timing timing);

    const Source& source() const { return m_source; }
    QString sourceName() const { return m_source.name; }
    QString sourcePath() const { return m_source.path; }
    AppModel* app() const { return m_app; }

    // Observed fields. Setters notify only when the value changes.
    const QList<FileItem>& queue() const { return m_deck.cards(); }
    void setQueue(const QList<FileItem>& queue);
    QAbstractListModel* queueModel() const;
    bool isLoading() const;
    void setLoading(bool loading);
    bool isScanning() const;
    void setScanning(bool scanning);
    const std::optional<QString>& scanError() const;
    void setScanError(const std::optional<QString>& error);
    QString scanErrorText() const { return scanError().value_or(QString()); }
    bool isUndoing() const { return m_isUndoing; }
    void setUndoing(bool undoing);
    const QList<Flight>& flights() const;
    void setFlights(const QList<Flight>& flights);
    QAbstractListModel* flightsModel() const;
    const QSet<QString>& returningIDs() const { return m_returningIDs; }
    void setReturningIDs(const QSet<QString>& ids);
    const QHash<FlightAnchor, int>& bumps() const { return m_bumps; }
    void setBumps(const QHash<FlightAnchor, int>& bumps);
    void bump(const FlightAnchor& anchor);
    const QHash<QUuid, int>& filedCounts() const { return m_filedCounts; }
    void setFiledCounts(const QHash<QUuid, int>& counts);
    const LandingTally& tally() const { return m_tally; }
    void setTally(const LandingTally& tally);
    const std::optional<Receipt>& receipt() const { return m_receipt; }
    void setReceipt(const std::optional<Receipt>& receipt);
    const QHash<QUuid, QList<FileItem>>& recentLandings() const { return m_recentLandings; }
    void setRecentLandings(const QHash<QUuid, QList<FileItem>>& landings);
    int trashedCount() const { return m_trashedCount; }
    void setTrashedCount(int count);
    int streak() const { return m_streak; }
    void setStreak(int streak);
    int clearedCount() const { return m_clearedCount; }
    void setClearedCount(int count);
    const std::optional<QUuid>& pendingProjectID() const { return m_pendingProjectID; }
    void setPendingProjectID(const std::optional<QUuid>& id);
    QString pendingProjectText() const;
    bool isGrid() const { return m_isGrid; }
    void setGrid(bool grid);
    const QSet<QString>& selection() const { return m_selection; }
    void setSelection(const QSet<QString>& selection);
    const std::optional<QString>& previewURL() const { return m_previewURL; }
    void setPreviewURL(const std::optional<QString>& url);
    QString previewURLText() const { return m_previewURL.value_or(QString()); }
    void setPreviewURLText(const QString& url);
    const QStringList& previewList() const { return m_previewList; }
    void setPreviewList(const QStringList& urls);
    const std::optional<Toast>& toast() const { return m_toast; }
    void setToast(const std::optional<Toast>& toast);
    const std::optional<ConflictPrompt>& conflict() const;
    void setConflict(const std::optional<ConflictPrompt>& conflict);
    const QSet<QString>& movingIDs() const { return m_movingIDs; }
    void setMovingIDs(const QSet<QString>& ids);
    // Files whose name clash is being compared or waits for an answer; their cards are not filed
    // again meanwhile.
    const QSet<QString>& checkingIDs() const;
    void setCheckingIDs(const QSet<QString>& ids);

    // Plain fields: bookkeeping no view observes.
    const QUuid& scanGeneration() const;
    const QDateTime& sittingStart() const { return m_sittingStart; }
    void setSittingStart(const QDateTime& start) { m_sittingStart = start; }
    const QList<HistoryEntry>& history() const { return m_history.entries(); }
    // A longer history means a new action: the last folder drop can no longer be undone.
    void setHistory(const QList<HistoryEntry>& history);
    void pushHistory(const HistoryEntry& entry);
    const QDateTime& lastActionAt() const { return m_lastActionAt; }
    const std::optional<QString>& anchorForSelection() const { return m_anchorForSelection; }
    void setAnchorForSelection(const std::optional<QString>& url) { m_anchorForSelection = url; }
    const QSet<QString>& splitIDs() const { return m_splitIDs; }
    const QSet<QString>& unbatchedIDs() const { return m_unbatchedIDs; }
    QList<ConflictPrompt>& waitingConflicts();
    bool isStarted() const;
    void setStarted(bool started);
    bool isWatching() const;
    TriageScanner& scanner() const { return *m_scanner; }
    const Timing& timing() const { return m_timing; }
    const DeckIndex& deck() const { return m_deck.index(); }
    // Batches taken apart are made again by the next scan.
    void forgetUnbatched() { m_unbatchedIDs.clear(); }
    // Filings whose cards have left the deck while their worker still checks the disk.
    int filingsBeingChecked() const { return m_filingsBeingChecked; }

    // Scanning, done by the scanner (see TriageScanner).
    QCoro::Task<> start();
    QCoro::Task<> rescan(bool resetBatches);
    void scheduleRescan();
    void folderChanged(const DirectoryChanges& changes);
    // `fillsDeck`: the scan completes a deck first shown from part of the folder's listing; its
    // cards take the listing's order behind the front card and are no news.
    void applyScan(const QList<FileItem>& cards, bool resetBatches, bool fillsDeck = false);
    QList<FileItem> applySplits(const FileItem& card) const;
    QList<FileItem> unseenItems() const;
    bool isBusy() const;

    // What the next action applies to, and what is suggested for a card.
    QList<FileItem> targets() const;
    // The row of the selected card nearest the front.
    std::optional<qsizetype> firstSelectedIndex() const;
    std::optional<Suggestion> suggestion(const FileItem& card) const;
    Role roleForItem(const FileItem& card, const Project& project) const;
    QList<Role> rolesForCard(const FileItem& card, const Project& project) const;
    std::optional<Project> pendingProject() const;
    int fileCount() const;
    int handledCount() const;
    bool canSplit() const;
    // The subfolders a card's files go to, by label, in the order the files reach them; the
    // project's own folder reads "Top level".
    static QString roleSummary(const FileItem& card, const QHash<QString, Role>& roles);

    // The streak and cards in motion.
    void noteStreak();
    // The card is taken by value: callers may pass a card of the queue, which these change.
    void beginMoving(FileItem card);
    // The copies marked as duplicates of these files, which are leaving the folder, are ordinary
    // cards again: a copy is never trashed as a duplicate of a file that is gone.
    void unmarkCopiesOf(const QList<FileItem>& leaving);
    void replaceCard(FileItem card, QList<FileItem> replacement);
    void launch(const Flight& flight);
    // Starts the flights of one action. Keys that come faster than cards land would otherwise pile
    // up flights, each drawn on every frame, so the frames come slower still: the oldest beyond
    // `flightsAtOnce` land at once, as if their arcs were over. An action's own flights all fly.
    void launch(const QList<Flight>& started);
    // The flight layer's report that a flight's animation ended: the landing is counted, the
    // anchor bumps, the feedback plays and the sitting may end.
    void land(const QUuid& flightID);
    // Ends the sitting when nothing is left to sort, move or fly and something was handled.
    void finishSittingIfClear();
    // The 1-based slot of a slot anchor's project; none for other anchors and unslotted projects.
    std::optional<int> slotNumber(const FlightAnchor& anchor) const;
    // Takes a failed file's landing back and puts it at the front unless the queue holds it or it
    // is no longer there (`stillThere`, read off the main thread). When another item has taken the
    // file's name, that item (`now`) comes to the front in its stead.
    void moveFailed(const FileItem& item, const Failure& failure, bool stillThere,
        const std::optional<FileItem>& now = std::nullopt);
    void forgetRecentLandings(const QList<QString>& urls);
    // The files no longer count where they landed; files still in the air will not count.
    void takeBackLandings(const QList<QString>& urls);

    // Filing: a digit or slot names a project, a letter its subfolder.
    Q_INVOKABLE void pressDigit(int slotNumber);
    void pressSlot(const Project& project);
    Q_INVOKABLE void pressSlot(const QString& projectID);
    Q_INVOKABLE bool pressLetter(const QString& key);
    void fileDraggedCard(const Project& project, const QRectF& frame);
    Q_INVOKABLE void fileDraggedCard(const QString& projectID, const QRectF& frame);
    bool checkDrive(const Project& project);
    void file(const QList<FileItem>& cards, const Project& project, const std::optional<Role>& role,
        const std::optional<QRectF>& dragFrame);
    // Return: each target where it is suggested, or a deck of duplicates to the Trash.
    Q_INVOKABLE void acceptSuggestions();

    // Trash, undo, reveal and the grid.
    void trash(const std::optional<QRectF>& dragFrame) { trashCards(dragFrame, false); }
    // With `asDuplicates`, a copy goes only while its original is still beside it, unchanged.
    void trashCards(const std::optional<QRectF>& dragFrame, bool asDuplicates);
    Q_INVOKABLE void trash() { trash(std::nullopt); }
    Q_INVOKABLE void trashDragged(const QRectF& frame) { trash(frame); }
    Q_INVOKABLE void undo();
    std::optional<qsizetype> queueIndex(const FileItem& card) const;
    void revealInFinder(const std::optional<QList<FileItem>>& items);
    Q_INVOKABLE void revealInFinder() { revealInFinder(std::nullopt); }
    Q_INVOKABLE void revealCard(const QString& url);
    Q_INVOKABLE void toggleGrid();
    Q_INVOKABLE void clearSelection();
    static std::optional<Merge> duplicateMerge(const FileItem& card);

    // Name clashes, their prompts kept by ConflictQueue: one shown at a time, the rest waiting. The
    // prompt is taken by value: callers pass the one shown, which closing it frees.
    void resolveConflict(ConflictPrompt prompt, ConflictChoice choice);
    // `choice` is "skip", "replace" or "conflictsFolder"; only the prompt shown can be answered.
    Q_INVOKABLE void resolveConflict(const QString& promptID, const QString& choice);
    void showNextConflict(bool pause);

    // Skipping and splitting; no cards means the targets.
    Q_INVOKABLE void skip();
    void split(const std::optional<QList<FileItem>>& cards = std::nullopt);
    Q_INVOKABLE void splitTargets() { split(); }
    Q_INVOKABLE void splitCard(const QString& url);

    // Grid selection and the preview.
    Q_INVOKABLE void extendSelection(const QString& url, bool range);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void togglePreview();
    void openPreview(const FileItem& card);
    Q_INVOKABLE void openPreview(const QString& url);

    // For views: start the model when shown, scan again on request, take a toast away once shown.
    Q_INVOKABLE void startFromView();
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void dismissToast(const QString& id);
    // A view has started printing the receipt of that sitting: later views show it printed.
    Q_INVOKABLE void markReceiptPrinted(int sitting);
    Q_INVOKABLE void land(const QString& flightID);

    std::optional<FileItem> queuedCard(const QString& url) const;

    int deckBumps() const { return m_bumps.value(FlightAnchor::deck()); }
    int trashBumps() const { return m_bumps.value(FlightAnchor::trash()); }
    QVariant receiptValue() const;
    QStringList returningIDList() const;
    QStringList selectionList() const;
    QStringList movingIDList() const;
    QVariant toastValue() const;
    QVariant conflictValue() const;

signals:
    void queueChanged();
    void isLoadingChanged();
    void isScanningChanged();
    void scanErrorChanged();
    void isUndoingChanged();
    void flightsChanged();
    void returningIDsChanged();
    void bumpsChanged();
    void filedCountsChanged();
    void tallyChanged();
    void receiptChanged();
    void recentLandingsChanged();
    void trashedCountChanged();
    void streakChanged();
    void clearedCountChanged();
    void pendingProjectIDChanged();
    void isGridChanged();
    void selectionChanged();
    void previewURLChanged();
    void previewListChanged();
    void toastChanged();
    void conflictChanged();
    void movingIDsChanged();
    void fileCountChanged();
    void handledCountChanged();
    void isBusyChanged();
    void canSplitChanged();

private:
    // The task bodies, one per card (one per undo, clash or answer). Each runs on the main thread
    // and leaves it only for the file work. When the model is deleted meanwhile, a task still
    // finishes its file work and writes the moves log, but no longer touches the model.
    // The file work for one file, run on a worker: all files of a card go in one pass there.
    // `planned` is the step announced for the file, when there is one.
    using Operation = std::function<QList<MoveStep>(
        const FileItem& file, const std::optional<IntendedStep>& planned, const StepRecorder& record)>;
    // The step a file is about to take, read on the worker before any file of the action moves,
    // so that the action's steps are announced in the moves log at once (see MoveIntents.h).
    using Planner = std::function<std::optional<IntendedStep>(const FileItem& file)>;
    // Writes each step to the moves log the moment the file task completes it, on the task's
    // worker: lines of one action share its id, and an undone step's line reads "Undo: " + summary.
    // With `volumes`, also notes there the volumes that undo would put the step's item back onto
    // (read on the worker too); the caller reads them once the task has ended.
    static StepRecorder journalSteps(
        const QUuid& actionID, const QString& summary, std::shared_ptr<QList<VolumeInfo>> volumes = nullptr);
    // How a card's move is named in the moves log and the history, and which subfolder label
    // each file counts under.
    struct MoveLabels
    {
        std::function<QString(const FileItem&)> summary;
        std::function<std::optional<QString>(const FileItem&)> label;
    };
    // A card's files on their way. Their lines in the moves log carry the id of the action the
    // card is part of (shared by every card of a multi-card filing or trash); the card's undo
    // entry has an id of its own, as each card is undone by itself.
    struct CardMoves
    {
        FileItem card;
        QList<FileItem> members;
        QUuid actionID;
        QUuid entryID;
        std::shared_ptr<QList<VolumeInfo>> volumes;
        QList<StepRecorder> recorders; // one per member
    };
    struct MoveOutcome
    {
        QList<MoveStep> steps;
        std::shared_ptr<const Failure> failure;
        bool stillThere = false; // after a failure, the file is still at its place
        std::optional<FileItem> now; // refused as another item has taken the file's name: that item
        bool taken = false; // not tried: its name is taken at the destination
    };
    // What a filing's worker found before moving anything.
    struct FilingCheck
    {
        bool alreadyThere = false; // a file would land where it is: nothing is filed
        QSet<QString> taken; // files whose name is taken at their destination
    };
    // A filing whose cards have left the deck, and what its check may take back.
    struct Filing
    {
        QList<FileItem> cards;
        QList<qsizetype> positions; // where each card was in the deck
        QList<QList<std::pair<QUuid, FileItem>>> flights; // each card's flights and their pieces
        Project project;
        std::optional<Role> role;
        QHash<QString, Role> roles;
        int streak = 0;
        QDateTime lastActionAt;
        QDateTime actedAt;
        std::optional<QUuid> pendingProjectID;
        std::optional<Toast> toast; // shown before the filing
        std::optional<Toast> confirmation;
        bool grid = false;
    };
    // The card's entry shares the action's id when the card is the whole action.
    static CardMoves prepareMoves(const FileItem& card,
        const std::function<QString(const FileItem&)>& summary, const QUuid& actionID, bool wholeAction);
    // After a file's work failed, on the worker: whether the file is still at its place, and the item
    // now under its name when another one took its place.
    static std::pair<bool, std::optional<FileItem>> lookAfterFailure(const QString& url, const Failure& failure);
    static FileItem withoutMarksFor(FileItem card, const QSet<QString>& originals);
    static QList<std::optional<IntendedStep>> planMoves(
        const CardMoves& moves, const Planner& plan, const QSet<QString>& taken);
    // Once the moves log fails to take a line (the announcement, when `announced` is none, or a
    // step), `journalFailure` holds why and no further file moves, in this card or a later one.
    static QList<MoveOutcome> performMoves(const CardMoves& moves, const QList<std::optional<IntendedStep>>& planned,
        const Operation& operation, const QSet<QString>& taken, std::optional<AnnouncedSteps>& announced,
        std::shared_ptr<const Failure>& journalFailure);
    static std::optional<FileItem> finishMoves(TriageModel* self, const CardMoves& moves,
        const QList<MoveOutcome>& outcomes, const MoveLabels& labels, const FlightAnchor& target,
        const std::optional<Merge>& merge, const QDateTime& date);
    QCoro::Task<std::optional<FileItem>> runMoves(FileItem card, FlightAnchor target, MoveLabels labels,
        std::optional<Merge> merge, Planner plan, Operation operation, QUuid actionID, bool wholeAction);
    QCoro::Task<> runFiling(Filing filing);
    void applyFilingCheck(const Filing& filing, const FilingCheck& check);
    void refuseFiling(const Filing& filing);
    QCoro::Task<> runTrash(FileItem card, bool asDuplicate, QUuid actionID, bool wholeAction);
    QCoro::Task<> runUndo(HistoryEntry entry);
    QCoro::Task<> handleClash(FileItem file, QString existing, Project project, Role role);
    QCoro::Task<> runConflictAnswer(ConflictPrompt prompt, ConflictChoice choice);
    void refreshDerived();
    // Edits of a few cards of the deck, told to views as they are made; `queueEdited` follows
    // them once, to tell the rest.
    void removeCardAt(qsizetype index);
    void insertCards(qsizetype index, const QList<FileItem>& cards);
    void moveCard(qsizetype from, qsizetype to);
    void queueEdited();
    std::optional<Project> projectWithID(const QString& projectID) const;
    void removeMoving(const QList<FileItem>& files);
    void addFiled(const QUuid& projectID, int files);

    Source m_source;
    AppModel* m_app;
    Timing m_timing;

    DeckQueue m_deck;
    TriageScanner* m_scanner;
    ConflictQueue* m_conflicts;
    bool m_isUndoing = false;
    FlightListModel* m_flights;
    QSet<QString> m_returningIDs;
    QHash<FlightAnchor, int> m_bumps;
    QHash<QUuid, int> m_filedCounts;
    LandingTally m_tally;
    std::optional<Receipt> m_receipt;
    QDateTime m_sittingStart;
    QHash<QUuid, QList<FileItem>> m_recentLandings;
    int m_trashedCount = 0;
    int m_streak = 0;
    int m_clearedCount = 0;
    std::optional<QUuid> m_pendingProjectID;
    bool m_isGrid = false;
    QSet<QString> m_selection;
    std::optional<QString> m_previewURL;
    QStringList m_previewList;
    std::optional<Toast> m_toast;
    UndoHistory m_history;
    QSet<QString> m_movingIDs;
    QDateTime m_lastActionAt;
    QTimer m_streakEnd;
    std::optional<QString> m_anchorForSelection;
    QSet<QString> m_splitIDs;
    QSet<QString> m_unbatchedIDs;
    int m_filingsBeingChecked = 0;

    // Last values of the derived properties, so they notify only on a change.
    int m_lastFileCount = 0;
    int m_lastHandledCount = 0;
    bool m_lastIsBusy = false;
    bool m_lastCanSplit = false;
};
