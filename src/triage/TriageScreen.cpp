/*
 * Stands between the sorting screen's view and the triage model. Signals from the model and the
 * app run update methods, which recompute values such as the slots, the subtitle and the waiting
 * project, and announce them only when they differ. Keys travel the other way: they are read
 * together with the current state, turned into an action and applied to the model. The name-clash
 * sheet has its own path, where file details are read in the background, the sheet's first frame
 * is timed, and only then do its keys answer.
 */
#include "triage/TriageScreen.h"

#include "app/AppModel.h"
#include "cards/CardText.h"
#include "cards/DesignPalette.h"
#include "engine/TriageModel.h"
#include "model/ProjectLocation.h"
#include "model/StoredForm.h"
#include "model/VolumeMonitor.h"
#include "platform/Background.h"
#include "platform/FileManager.h"
#include "platform/FileSystem.h"
#include "platform/Preferences.h"
#include "shell/menus/MenuCommands.h"
#include "triage/SlotListModel.h"

#include <QLocale>
#include <QQuickWindow>

namespace {

const QString batchingKey = QStringLiteral("batchDownloads");

// Stores the value and tells whether it differed. Callers emit their signal only on true, which
// keeps bindings from running again for nothing.
template<typename T> bool assign(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

// An unknown name gives none, which resolveConflict takes as a reason to do nothing.
std::optional<ConflictChoice> choiceNamed(const QString& name)
{
    if (name == QLatin1String("skip"))
        return ConflictChoice::skip;
    if (name == QLatin1String("replace"))
        return ConflictChoice::replace;
    if (name == QLatin1String("conflictsFolder"))
        return ConflictChoice::conflictsFolder;
    return std::nullopt;
}

} // namespace

TriageScreen::TriageScreen(QObject* parent)
    : QObject(parent)
    , m_slots(new SlotListModel)
{
    // The signal follows the stored preference, so a change made elsewhere is announced too and
    // setBatching emits nothing itself.
    connect(&Preferences::shared(), &Preferences::valueChanged, this, [this](const QString& key) {
        if (key == batchingKey)
            emit batchingChanged();
    });
}

TriageScreen::~TriageScreen() = default;

void TriageScreen::setModel(TriageModel* model)
{
    if (m_model == model)
        return;
    // The handlers use m_model without testing it, so the old connections must go before the
    // pointer changes. Those to the app, its projects, drives and volumes are in the same list and
    // go with them.
    for (const auto& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_model = model;
    // Taken from the new model now, so that its first queueChanged is compared with its own front
    // card and not with the previous model's.
    m_frontURL = model && !model->queue().isEmpty() ? model->queue().first().url : QString();
    setExpandedID({});
    if (model) {
        // Records the connection as it is made; one made without this would outlive a change of
        // model.
        const auto on
            = [&](auto signal, auto slot) { m_connections.append(connect(model, signal, this, slot)); };
        on(&TriageModel::queueChanged, &TriageScreen::queueChanged);
        on(&TriageModel::isGridChanged, [this] {
            setExpandedID({});
            updateBreathing();
            updatePending();
            updateNextAction();
        });
        on(&TriageModel::scanErrorChanged, [this] {
            if (m_model->scanError())
                setExpandedID({});
            updateSubtitle();
        });
        on(&TriageModel::isLoadingChanged, &TriageScreen::updateSubtitle);
        on(&TriageModel::fileCountChanged, &TriageScreen::updateSubtitle);
        on(&TriageModel::selectionChanged, &TriageScreen::updatePending);
        on(&TriageModel::pendingProjectIDChanged, [this] {
            updateBreathing();
            updatePending();
        });
        on(&TriageModel::flightsChanged, &TriageScreen::updateBreathing);
        on(&TriageModel::conflictChanged, &TriageScreen::updateConflict);
        on(&TriageModel::tallyChanged, &TriageScreen::updateSlotActivity);
        on(&TriageModel::bumpsChanged, &TriageScreen::updateSlotActivity);
        on(&TriageModel::recentLandingsChanged, &TriageScreen::updateSlotActivity);
        // A card's move is recorded when its files are in place, as they are counted.
        on(&TriageModel::filedCountsChanged, &TriageScreen::updateSlotActivity);
        // Slots also depend on things outside the sorting model: the projects in the app's state,
        // the moves to a drive in progress and the drives mounted.
        if (AppModel* app = model->app()) {
            const auto onApp
                = [&](auto signal, auto slot) { m_connections.append(connect(app, signal, this, slot)); };
            onApp(&AppModel::stateChanged, [this] {
                updateSlots();
                updateBreathing();
                updatePending();
                updateNextAction();
            });
            m_connections.append(connect(
                &app->projects(), &Projects::projectDraftChanged, this, &TriageScreen::updateEditorOpen));
            m_connections.append(
                connect(&app->drives(), &Drives::offloadingChanged, this, &TriageScreen::updateSlots));
            m_connections.append(
                connect(&app->volumes(), &VolumeMonitor::mountedChanged, this, &TriageScreen::updateSlots));
        }
    }
    // These run for a null model too and then clear what they show. modelChanged comes last, when
    // the slots, subtitle and other direct values already belong to the new model.
    updateSlots();
    updateBreathing();
    updateEditorOpen();
    updatePending();
    updateSubtitle();
    updateNextAction();
    updateConflict();
    emit modelChanged();
}

// Null without a model, and callers test for that.
AppModel* TriageScreen::app() const
{
    return m_model ? m_model->app() : nullptr;
}

// Coming back to the window counts as looking, so items that arrived in the meantime are marked
// seen here.
void TriageScreen::setWindowActive(bool active)
{
    if (m_isWindowActive == active)
        return;
    m_isWindowActive = active;
    emit isWindowActiveChanged();
    markSeenIfLooking();
}

void TriageScreen::setExpandedID(const QString& url)
{
    if (assign(m_expandedID, url))
        emit expandedIDChanged();
}

// The view can hold on to this list: a change of sorting model refills it and does not replace it.
QAbstractListModel* TriageScreen::slotProjects() const
{
    return m_slots.get();
}

int TriageScreen::slotCount() const
{
    return m_slots->rowCount();
}

QString TriageScreen::sourceSymbol() const
{
    return m_model ? m_model->source().symbol : QString();
}

QString TriageScreen::batching() const
{
    return Preferences::shared().stringValue(batchingKey);
}

void TriageScreen::setBatching(const QString& batching)
{
    // Choosing the current value again must not set off the rescan of all sources below.
    if (batching == this->batching())
        return;
    Preferences::shared().setValue(batchingKey, batching);
    if (AppModel* app = this->app())
        app->sources().rescanAll();
}

// The open card closes when the view moves on: another mode, an unreadable folder, a new front
// card in the deck, or a queue that no longer holds it as a card with companions.
void TriageScreen::queueChanged()
{
    const QList<FileItem>& queue = m_model->queue();
    const QString front = queue.isEmpty() ? QString() : queue.first().url;
    // Compared with the front remembered from the last change. It is stored even while no card is
    // open, or a card opened later would be closed by an old move.
    const bool frontMoved = front != m_frontURL;
    m_frontURL = front;
    if (!m_expandedID.isEmpty()) {
        const auto card = m_model->queuedCard(m_expandedID);
        // In the grid a new front card leaves the open one alone. In both modes a card that left
        // the queue, or lost its last companion, has nothing left to show.
        if ((!m_model->isGrid() && frontMoved) || !card || card->companions.isEmpty())
            setExpandedID({});
    }
    updateBreathing();
    updatePending();
    updateSubtitle();
    updateNextAction();
    markSeenIfLooking();
}

// Marks the source's items seen only while the window is active and there are unseen ones. It is
// called when the window's active state changes, when the queue changes and at the start, the
// moments when that can become true.
void TriageScreen::markSeenIfLooking()
{
    if (m_isWindowActive && m_model && app() && !m_model->unseenItems().isEmpty())
        app()->sources().markSeen(m_model->source().id);
}

KeyState TriageScreen::keyState() const
{
    // A scan error makes decideKey ignore the key, which is what a screen without a model needs.
    if (!m_model)
        return {.hasScanError = true};
    // The open card must still be queued to count. An ID left over from a card that is gone would
    // otherwise send keys to the card's rules.
    return {
        .hasScanError = m_model->scanError().has_value(),
        .hasConflict = m_model->conflict().has_value(),
        .editorOpen = m_editorOpen,
        .cardOpen = !m_expandedID.isEmpty() && m_model->queuedCard(m_expandedID).has_value(),
        .previewOpen = m_model->previewURL().has_value(),
        .projectPending = m_model->pendingProjectID().has_value(),
        .isGrid = m_model->isGrid(),
        .hasSelection = !m_model->selection().isEmpty(),
    };
}

// Carries the key out and tells whether it was used up.
bool TriageScreen::handleKey(int key, int modifiers, const QString& text)
{
    return apply(decideKey(KeyPress::fromQt(key, Qt::KeyboardModifiers(modifiers), text), keyState()));
}

// Asks the same question as handleKey without acting. The two can differ for letters: a letter is
// claimed here as soon as the key map accepts it, while handleKey returns false when the model has
// no use for it.
bool TriageScreen::claimsKey(int key, int modifiers, const QString& text) const
{
    return decideKey(KeyPress::fromQt(key, Qt::KeyboardModifiers(modifiers), text), keyState()).kind
        != KeyAction::Kind::ignore;
}

bool TriageScreen::apply(const KeyAction& action)
{
    using Kind = KeyAction::Kind;
    if (!m_model)
        return false;
    switch (action.kind) {
    case Kind::ignore:
        return false;
    case Kind::closePreview:
        m_model->setPreviewURL(std::nullopt);
        break;
    case Kind::closeCard:
        setExpandedID({});
        break;
    case Kind::splitOpenCard:
        // The card is looked up and split before the ID is cleared, since the ID is the only hold
        // on it. If it has left the queue, the key just closes it.
        if (const auto card = m_model->queuedCard(m_expandedID))
            m_model->split(QList<FileItem> {*card});
        setExpandedID({});
        break;
    case Kind::selectAll:
        m_model->selectAll();
        break;
    case Kind::trash:
        m_model->trash(std::nullopt);
        break;
    case Kind::acceptSuggestions:
        // Announced before the model acts, because accepting may change the queue and with it the
        // breathing slot.
        if (!m_breathingProjectID.isEmpty())
            emit slotChosen(m_breathingProjectID);
        m_model->acceptSuggestions();
        break;
    case Kind::togglePreview:
        m_model->togglePreview();
        break;
    case Kind::forgetPendingProject:
        m_model->setPendingProjectID(std::nullopt);
        break;
    case Kind::clearSelection:
        m_model->clearSelection();
        break;
    case Kind::pressDigit:
        // A digit without a slot announces nothing, but still goes to the model and is used up.
        for (const SlotEntry& entry : m_slots->items()) {
            if (entry.number == action.digit)
                emit slotChosen(stored::uuidText(entry.projectID));
        }
        m_model->pressDigit(action.digit);
        break;
    case Kind::pressLetter:
        // The one action whose result comes from the model: an unused letter returns false and is
        // free to go on.
        return m_model->pressLetter(action.letter);
    }
    return true;
}

void TriageScreen::start()
{
    if (!m_model)
        return;
    // The view may call this more than once; a model that is already started is not started again.
    if (!m_model->isStarted())
        m_model->startFromView();
    markSeenIfLooking();
}

void TriageScreen::rescan()
{
    if (m_model)
        m_model->refresh();
}

void TriageScreen::pressSlot(const QString& projectID)
{
    if (m_model)
        m_model->pressSlot(projectID);
}

// Files the model's current targets into the waiting project, under the subfolder with this ID.
// Nothing happens if no project waits any more or the ID is not one of its subfolders.
void TriageScreen::pickRole(const QString& roleID)
{
    if (!m_model)
        return;
    const std::optional<Project> pending = m_model->pendingProject();
    if (!pending)
        return;
    for (const Role& role : pending->roles) {
        if (stored::uuidText(role.id) == roleID) {
            m_model->file(m_model->targets(), *pending, role, std::nullopt);
            return;
        }
    }
}

void TriageScreen::beginNewProject()
{
    if (AppModel* app = this->app())
        app->projects().beginNewProject();
}

// The view knows projects by the text of their ID, so the project is looked up in the app's
// current state. One that has been removed since matches nothing, and no editor opens.
void TriageScreen::editProject(const QString& projectID)
{
    AppModel* app = this->app();
    if (!app)
        return;
    for (const Project& project : app->state().projects) {
        if (stored::uuidText(project.id) == projectID) {
            app->projects().setProjectDraft(ProjectDraft {project, false});
            return;
        }
    }
}

// Looks the project up as editProject does, and shows nothing for an ID that is no longer there.
void TriageScreen::revealProject(const QString& projectID)
{
    AppModel* app = this->app();
    if (!app)
        return;
    for (const Project& project : app->state().projects) {
        if (stored::uuidText(project.id) == projectID) {
            revealInFileManager({project.rootPath});
            return;
        }
    }
}

void TriageScreen::unpinProject(const QString& projectID)
{
    if (AppModel* app = this->app())
        app->projects().togglePinned(stored::uuidFromText(projectID));
}

void TriageScreen::makeProjects(const QList<QUrl>& folders)
{
    AppModel* app = this->app();
    if (app && !folders.isEmpty())
        app->projects().makeProjects(droppedFolderPaths(folders), 0, true);
}

void TriageScreen::revealSource()
{
    if (m_model)
        openFolderInFileManager(m_model->source().path);
}

void TriageScreen::chooseSource(const QUrl& folder)
{
    // An empty path means there is no folder to add.
    const QString path = chosenFolderPath(folder);
    if (AppModel* app = this->app(); app && !path.isEmpty())
        app->sources().addSource(path);
}

// Answers only the prompt whose sheet is shown; the model answers from its own copy of it.
void TriageScreen::resolveConflict(const QString& choice)
{
    // The ID is empty while the details are still being read, so an answer given in that gap is
    // dropped. choiceNamed only checks the name; the model is handed the name itself.
    const QString shown = m_conflictDetails.value(QStringLiteral("id")).toString();
    if (m_model && !shown.isEmpty() && choiceNamed(choice))
        m_model->resolveConflict(shown, choice);
}

bool TriageScreen::handleConflictKey(int key, int modifiers, const QString& text, bool isAutoRepeat)
{
    // Without a shown time the state says the sheet was never seen, and its keys are swallowed
    // however late they come.
    ConflictKeyState state {std::nullopt, isAutoRepeat};
    // The cast drops fractions, so 499.9 ms counts as 499 and is still too early. Both times come
    // from m_clock, as times of different clocks could not be subtracted.
    if (m_conflictShownAt)
        state.shownFor
            = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock() - *m_conflictShownAt);
    switch (decideConflictKey(KeyPress::fromQt(key, Qt::KeyboardModifiers(modifiers), text), state)) {
    case ConflictKey::pass:
        return false;
    case ConflictKey::swallow:
        break;
    case ConflictKey::skip:
        resolveConflict(QStringLiteral("skip"));
        break;
    case ConflictKey::replace:
        resolveConflict(QStringLiteral("replace"));
        break;
    }
    // A swallowed key is reported as used, or it would go on to the menus and act there.
    return true;
}

// Under a threaded render loop a frame already being drawn when the sheet appeared may be swapped
// without it; only a frame synchronised after that point shows it. Both signals come from the
// render thread, queued here in the order they were sent.
void TriageScreen::conflictSheetAppeared(QQuickWindow* window, const QString& promptID)
{
    // Only the latest sheet is watched, so an earlier watch ends first. A null window does just
    // that and starts no new one.
    for (const auto& connection : std::as_const(m_sheetFrame))
        disconnect(connection);
    m_sheetFrame.clear();
    if (!window)
        return;
    // Shared by the two handlers below and kept alive by them after this method returns.
    auto synchronised = std::make_shared<bool>(false);
    // Queued, so the flag is written and read on this object's thread and not on the render
    // thread.
    m_sheetFrame.append(connect(
        window, &QQuickWindow::afterSynchronizing, this, [synchronised] { *synchronised = true; },
        Qt::QueuedConnection));
    m_sheetFrame.append(connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, synchronised, promptID] {
            // This frame was synchronised before the watch began and may lack the sheet, so the
            // watch waits for the next swap.
            if (!*synchronised)
                return;
            // One frame is enough; without this the handlers would run for each later frame of the
            // window.
            for (const auto& connection : std::as_const(m_sheetFrame))
                disconnect(connection);
            m_sheetFrame.clear();
            noteConflictShown(promptID);
        },
        Qt::QueuedConnection));
    // Asks for a frame, since a still scene might draw none and the sheet's keys would stay dead.
    window->update();
}

// Starts the key delay for the prompt on screen. A frame reported for an earlier prompt fails the
// ID test, and a second report for the same one does not start the delay again.
void TriageScreen::noteConflictShown(const QString& promptID)
{
    if (!m_conflictShownAt && m_conflictDetails.value(QStringLiteral("id")).toString() == promptID)
        m_conflictShownAt = m_clock();
}

// An error outranks loading, and loading outranks the counts. Five files on five cards read "5 to
// sort"; seven files on one card read "7 files in 1 card".
QString TriageScreen::subtitleFor(bool hasScanError, bool isLoading, int files, int cards)
{
    if (hasScanError)
        return QStringLiteral("Folder unavailable");
    if (isLoading)
        return QStringLiteral("Looking…");
    if (files == cards)
        return QStringLiteral("%1 to sort").arg(files);
    // More files than cards: the files are always several, the cards may be one.
    return (cards == 1 ? QStringLiteral("%1 files in %2 card") : QStringLiteral("%1 files in %2 cards"))
        .arg(files)
        .arg(cards);
}

// Runs on a background thread through showConflict, so it must not touch the screen's members. A
// file that can't be read gives empty texts, and the sheet still appears.
QVariantMap TriageScreen::fileDetails(const QString& path)
{
    const auto info = targetAttributes(path);
    if (!info)
        return {{"size", QString()}, {"date", QString()}};
    const QLocale locale;
    // A folder's own entry size says nothing about its contents, so it is left blank.
    const QString size = S_ISDIR(info->st_mode)
        ? QString()
        : cardText::byteCount(info->st_size, locale); // as the card writes it
    // Seconds and nanoseconds are joined into milliseconds: 2 s and 250000000 ns make 2250.
    const QDateTime modified = QDateTime::fromMSecsSinceEpoch(
        qint64(info->st_mtim.tv_sec) * 1000 + info->st_mtim.tv_nsec / 1000000);
    // Day, month, hour and minute: some locales' short time carries seconds.
    const QString time = locale.timeFormat(QLocale::ShortFormat).remove(QStringLiteral(":ss"));
    const QString date
        = modified.isValid() ? locale.toString(modified, QStringLiteral("d MMM ") + time) : QString();
    return {{"size", size}, {"date", date}};
}

// Rebuilds the slots from the app's projects. Without an app the lists stay empty, which clears
// the bar.
void TriageScreen::updateSlots()
{
    AppModel* app = this->app();
    QList<SlotEntry> entries;
    QList<QColor> colors;
    if (app) {
        const MountedTable mounted = app->volumes().mounted();
        const QList<Project> slotted = app->projects().slotProjects();
        for (qsizetype index = 0; index < slotted.size(); ++index) {
            const Project& project = slotted[index];
            const ProjectLocation location = projectLocation(project, mounted);
            // Numbers follow the order of the slots from 1, so the first slot answers to the digit
            // 1.
            SlotEntry entry {.projectID = project.id,
                .number = int(index) + 1,
                .name = project.name,
                .colorIndex = project.colorIndex,
                .rootPath = project.rootPath,
                .missingDrive = location.driveName(),
                .isOffloading = app->drives().isOffloading(project.id),
                .count = 0,
                .bump = 0,
                .recentKinds = {},
                .recentPictures = {}};
            // The entry is new, so its counts and recent files must be filled in again or a
            // rebuild would wipe them from the bar.
            addActivity(entry);
            entries.append(std::move(entry));
            colors.append(design::projectColor(project.colorIndex));
        }
    }
    const int nextColor = app ? app->projects().nextColorIndex() : 0;
    // Worked out before setItems, while rowCount still gives the old length. slotsChanged covers
    // the number of slots, their colours and the next free colour; a new name or path is left to
    // the list model.
    const bool changed
        = entries.size() != m_slots->rowCount() || colors != m_slotColors || nextColor != m_nextColorIndex;
    m_slots->setItems(entries);
    m_slotColors = colors;
    m_nextColorIndex = nextColor;
    if (changed)
        emit slotsChanged();
}

// Fills in what landed in the entry's project. Without a model the entry keeps what it has.
void TriageScreen::addActivity(SlotEntry& entry) const
{
    if (!m_model)
        return;
    const FlightAnchor anchor = FlightAnchor::slot(entry.projectID);
    entry.count = m_model->tally().counts.value(anchor);
    entry.bump = m_model->bumps().value(anchor);
    // updateSlotActivity passes entries that already hold these lists, so they are emptied first
    // or the same cards would pile up.
    entry.recentKinds.clear();
    entry.recentPictures.clear();
    for (const FileItem& card : m_model->recentLandings().value(entry.projectID)) {
        // The two lists grow together: the same position in both means the same card.
        entry.recentKinds.append(fileKind::rawValue(card.kind));
        entry.recentPictures.append(landedPath(card, entry.projectID));
    }
}

// Where a card's file went in the project, once its move is recorded; until then where it was.
QString TriageScreen::landedPath(const FileItem& card, const QUuid& projectID) const
{
    const QList<HistoryEntry>& history = m_model->history();
    // Read from the newest entry back, so a card filed into the project twice gives its latest
    // place.
    for (auto entry = history.crbegin(); entry != history.crend(); ++entry) {
        if (entry->target != FlightAnchor::slot(projectID) || entry->item.url != card.url)
            continue;
        // A record may hold several steps. Only the one that moved this card's own file counts: a
        // move from a/x.pdf to b/x.pdf gives b/x.pdf. If the entry has none, the search goes on to
        // older ones.
        for (const MoveStep& step : entry->record.steps) {
            if (step.kind == MoveStep::Kind::moved && step.first == card.url)
                return step.second;
        }
    }
    return card.url;
}

// What landed where changes with every flight: the slots are edited in place, the rest stays.
void TriageScreen::updateSlotActivity()
{
    // Works on a copy, so that setItems can compare it with the entries in place. The slots and
    // their colours are the same as before, so slotsChanged is not needed.
    QList<SlotEntry> entries = m_slots->items();
    for (SlotEntry& entry : entries)
        addActivity(entry);
    m_slots->setItems(entries);
}

// The slot of the front card's suggested project breathes, only while the deck waits for a
// decision on that card.
void TriageScreen::updateBreathing()
{
    // Stays empty, meaning no slot, in the grid, while a project waits for its letter, while a
    // card is in flight, with an empty queue or without a suggestion.
    QString breathing;
    if (m_model && !m_model->isGrid() && !m_model->pendingProjectID() && m_model->flights().isEmpty()
        && !m_model->queue().isEmpty()) {
        if (const auto suggested = m_model->suggestion(m_model->queue().first()))
            breathing = stored::uuidText(suggested->project.id);
    }
    if (assign(m_breathingProjectID, breathing))
        emit breathingProjectIDChanged();
}

// An editor is open as long as a project draft exists. keyState passes this on, which silences the
// sorting keys meanwhile.
void TriageScreen::updateEditorOpen()
{
    const bool open = app() && app()->projects().projectDraft().has_value();
    if (assign(m_editorOpen, open))
        emit editorOpenChanged();
}

// The card the picker's suggestion is for: the first selected card in the grid, else the front card.
std::optional<FileItem> TriageScreen::lookedAtCard() const
{
    // Needs a model: updatePending calls this only after the model has given it a project.
    const QList<FileItem>& queue = m_model->queue();
    if (!m_model->isGrid())
        return queue.isEmpty() ? std::nullopt : std::optional(queue.first());
    const std::optional<qsizetype> first = m_model->firstSelectedIndex();
    return first ? std::optional(queue[*first]) : std::nullopt;
}

void TriageScreen::updatePending()
{
    // Left as it is, with an empty ID, when no project waits; that is how the picker learns to
    // close.
    PendingProject pending;
    if (const std::optional<Project> project = m_model ? m_model->pendingProject() : std::nullopt) {
        QList<RoleChoice> roles;
        for (const Role& role : project->roles)
            roles.append({stored::uuidText(role.id), role.key.toUpper(), Role::labelForFolder(role.folder)});
        QString suggestedRole;
        if (const auto card = lookedAtCard()) {
            // A batch has no single file to judge by, so its first member stands for it.
            const FileItem file = card->isBatch ? card->members().first() : *card;
            const auto suggested = m_model->suggestion(file);
            // The suggestion counts only if it names the waiting project. If project B is
            // suggested while A waits, its subfolder means nothing in A, so A's own choice for the
            // file's kind is taken.
            const Role role = suggested && suggested->project.id == project->id
                ? suggested->role
                : project->roleForKind(file.kind);
            suggestedRole = stored::uuidText(role.id);
        }
        pending = {stored::uuidText(project->id), project->name, project->colorIndex, roles, suggestedRole};
    }
    if (assign(m_pendingProject, pending))
        emit pendingProjectChanged();
}

void TriageScreen::updateSubtitle()
{
    const QString subtitle = m_model ? subtitleFor(m_model->scanError().has_value(), m_model->isLoading(),
                                 m_model->fileCount(), int(m_model->queue().size()))
                                     : QString();
    const int cards = m_model ? int(m_model->queue().size()) : 0;
    // Both are stored before either result is tested. Joined in one condition, a new subtitle
    // would skip the second call and leave the old card count.
    const bool subtitleNew = assign(m_subtitle, subtitle);
    const bool countNew = assign(m_cardCount, cards);
    if (subtitleNew || countNew)
        emit subtitleChanged();
}

void TriageScreen::updateNextAction()
{
    // Skipping is the fallback for a deck whose front card has neither a suggestion nor a
    // duplicate.
    QString key = QStringLiteral("S");
    QString text = QStringLiteral("skip");
    if (m_model && !m_model->queue().isEmpty()) {
        const FileItem& front = m_model->queue().first();
        // The grid offers Return whatever its cards are, even when empty. In the deck a suggestion
        // comes before a duplicate, so a card with both shows "accept suggestion".
        if (m_model->isGrid() || m_model->suggestion(front)) {
            key = QStringLiteral("⏎");
            text = QStringLiteral("accept suggestion");
        } else if (front.duplicateOf) {
            key = QStringLiteral("⏎");
            text = QStringLiteral("trash duplicate");
        }
    } else if (m_model && m_model->isGrid()) {
        key = QStringLiteral("⏎");
        text = QStringLiteral("accept suggestion");
    }
    // Stored one by one for the same reason as in updateSubtitle: the second must not depend on
    // the first.
    const bool keyNew = assign(m_nextActionKey, key);
    const bool textNew = assign(m_nextActionText, text);
    if (keyNew || textNew)
        emit nextActionChanged();
}

// The tiles' sizes and dates are read off the main thread: the existing file may sit on a slow drive.
// Until they are in, no sheet shows, so none can show an earlier prompt than the one it answers.
void TriageScreen::updateConflict()
{
    // A new number makes any read still under way out of date. It has to change before
    // showConflict starts, which notes the number it runs under.
    ++m_conflictTicket;
    // The next sheet must earn its own delay; an old time would let its keys answer at once.
    m_conflictShownAt.reset();
    if (assign(m_conflictDetails, QVariantMap()))
        emit conflictDetailsChanged();
    if (m_model && m_model->conflict())
        showConflict(*m_model->conflict());
}

// Takes the prompt by value, because the model may have dropped or replaced its own by the time
// the read is done.
QCoro::Task<> TriageScreen::showConflict(ConflictPrompt prompt)
{
    // The screen may be destroyed during the wait, and this pointer then turns null.
    const QPointer self(this);
    const quint64 ticket = m_conflictTicket;
    // Holds copies of the two paths and nothing of the screen, since it runs on another thread.
    const auto read = [incoming = prompt.item.url, existing = prompt.existing] {
        return std::pair {fileDetails(incoming), fileDetails(existing)};
    };
    const std::pair<QVariantMap, QVariantMap> found = co_await inBackground(read);
    // If prompt A started under number 4 and B has since raised it to 5, A's late result is
    // dropped here and B's sheet is left alone.
    if (!self || self->m_conflictTicket != ticket)
        co_return;
    const auto tile = [&](QVariantMap map, const QString& path) {
        map.insert("path", path);
        map.insert("kind", fileKind::rawValue(prompt.item.kind));
        return map;
    };
    // The ID ties the sheet to its prompt: resolveConflict answers with it and noteConflictShown
    // compares against it.
    const QVariantMap details {{"id", stored::uuidText(prompt.id)},
        {"title",
            prompt.item.displayName() + QStringLiteral(" is already in ")
                + prompt.project.labelForRole(prompt.role, QStringLiteral(" / "))},
        {"incoming", tile(found.first, prompt.item.url)}, {"existing", tile(found.second, prompt.existing)}};
    if (assign(self->m_conflictDetails, details))
        emit self->conflictDetailsChanged();
}
