/*
 * Decides which main window commands may run and carries them out on the application model. The
 * rules are plain functions of a few flags; MenuCommands collects those flags, keeps the result
 * for the views and refreshes it when the model signals a change. The gated actions call update
 * first, test the refreshed result and then act on the projects, the sources or the active sorting
 * model. Undo picks its target by a priority of its own.
 */
#include "shell/menus/MenuCommands.h"

#include "app/AppModel.h"
#include "engine/TriageModel.h"
#include "model/AppState.h"
#include "model/MoveRecord.h"
#include "platform/FileManager.h"
#include "platform/NativePath.h"
#include "platform/Updates.h"

#include <QFileInfo>
#include <QJSEngine>

MenuEnabling menuEnabling(const MenuInputs& inputs)
{
    // Onboarding overrides a selected source. An open editor further blocks trashing, showing and
    // deselecting, but leaves the grid switch usable.
    const bool active = inputs.hasActiveModel && !inputs.isOnboarding;
    return MenuEnabling {
        .newProject = !inputs.isOnboarding,
        .welcomeTour = !inputs.isOnboarding,
        .moveToTrash = active && !inputs.editorOpen,
        .showInFileManager = active && !inputs.editorOpen,
        .deselectAll = active && inputs.activeIsGrid && !inputs.editorOpen,
        .toggleGrid = active,
        .addFolder = !inputs.isOnboarding,
    };
}

// The order of the tests is the priority: the open editor, then the last creation, then the
// sorting model. With none of them the answer is FocusedField again, so undo() returns false and
// leaves the shortcut to the view.
UndoTarget undoTarget(bool editorOpen, bool hasLastCreation, bool hasActiveModel)
{
    if (editorOpen)
        return UndoTarget::FocusedField;
    if (hasLastCreation)
        return UndoTarget::LastCreation;
    if (hasActiveModel)
        return UndoTarget::SortingModel;
    return UndoTarget::FocusedField;
}

QString chosenFolderPath(const QUrl& folder)
{
    // The URL's percent-encoded bytes are the folder's name as it is on disk; toLocalFile would
    // turn bytes that are not UTF-8 into replacement characters.
    const QString path = pathFromFileUrl(folder.toEncoded());
    // An empty path skips cleanPath, so callers can still recognise a URL that is not local by
    // isEmpty().
    return path.isEmpty() ? path : cleanPath(path);
}

QStringList droppedFolderPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls)
        paths.append(chosenFolderPath(url));
    return paths;
}

MenuCommands::MenuCommands(AppModel* app, QObject* parent)
    : QObject(parent)
    , m_app(app)
{
    if (!app)
        return;
    for (const auto signal : {&AppModel::isOnboardingChanged, &AppModel::selectionChanged, &AppModel::stateChanged})
        connect(app, signal, this, &MenuCommands::update);
    connect(&app->projects(), &Projects::projectDraftChanged, this, &MenuCommands::update);
    // The connections report only later changes; this call sets the first states and starts
    // watching the model active now.
    update();
}

MenuCommands* MenuCommands::create(QQmlEngine*, QJSEngine*)
{
    // No parent is given, since the QML engine takes ownership of what a singleton's create
    // function returns.
    return new MenuCommands(AppModel::instance());
}

MenuInputs MenuCommands::inputs() const
{
    if (!m_app)
        return {};
    TriageModel* active = m_app->sources().activeTriageModel();
    return MenuInputs {
        .isOnboarding = m_app->isOnboarding(),
        .editorOpen = m_app->projects().projectDraft().has_value(),
        .hasActiveModel = active != nullptr,
        .activeIsGrid = active && active->isGrid(),
    };
}

void MenuCommands::update()
{
    // "Deselect All" follows the grid mode of whichever model is active.
    TriageModel* active = m_app ? m_app->sources().activeTriageModel() : nullptr;
    // Moves the grid connection along with the active model, so the former one no longer triggers
    // updates and the current one is not connected twice. A destroyed model reads as null through
    // the QPointer, and Qt has already dropped its connection.
    if (active != m_watched) {
        if (m_watched)
            disconnect(m_watched, &TriageModel::isGridChanged, this, &MenuCommands::update);
        m_watched = active;
        if (active)
            connect(active, &TriageModel::isGridChanged, this, &MenuCommands::update);
    }
    const MenuEnabling enabling = menuEnabling(inputs());
    // One signal stands for all seven enabled states, so it is held back unless at least one of
    // them changed.
    if (enabling == m_enabling)
        return;
    m_enabling = enabling;
    emit enablingChanged();
}

bool MenuCommands::hasUpdater() const
{
    return m_app && m_app->updates();
}

bool MenuCommands::undo()
{
    if (!m_app)
        return false;
    TriageModel* active = m_app->sources().activeTriageModel();
    switch (undoTarget(m_app->projects().projectDraft().has_value(), m_app->projects().lastCreation().has_value(), active)) {
    case UndoTarget::FocusedField:
        return false;
    case UndoTarget::LastCreation:
        m_app->projects().undoLastCreation();
        return true;
    case UndoTarget::SortingModel:
        // SortingModel is chosen only when active is not null, so the pointer needs no test here.
        active->undo();
        return true;
    }
    return false;
}

void MenuCommands::checkForUpdates()
{
    if (hasUpdater())
        m_app->updates()->checkNow();
}

// update() recomputes m_enabling from the current model, so the test below does not rely on a
// signal having arrived. The other gated commands work the same way.
void MenuCommands::newProject()
{
    update();
    if (m_enabling.newProject)
        m_app->projects().beginNewProject();
}

void MenuCommands::welcomeTour()
{
    update();
    if (m_enabling.welcomeTour)
        m_app->startWelcomeTour();
}

void MenuCommands::moveToTrash()
{
    update();
    // The rule holds only with an active model, and update() has just looked it up, so the pointer
    // is used without a test. The next three commands rely on this too.
    if (m_enabling.moveToTrash)
        m_app->sources().activeTriageModel()->trash();
}

void MenuCommands::showInFileManager()
{
    update();
    if (m_enabling.showInFileManager)
        m_app->sources().activeTriageModel()->revealInFinder();
}

void MenuCommands::deselectAll()
{
    update();
    if (m_enabling.deselectAll)
        m_app->sources().activeTriageModel()->clearSelection();
}

void MenuCommands::toggleGrid()
{
    update();
    if (m_enabling.toggleGrid)
        m_app->sources().activeTriageModel()->toggleGrid();
}

void MenuCommands::addFolderToSort(const QUrl& folder)
{
    update();
    const QString path = chosenFolderPath(folder);
    // A URL that is not local gives an empty path and adds nothing.
    if (m_enabling.addFolder && !path.isEmpty())
        m_app->sources().addSource(path);
}

// Works without update(), as it depends on neither onboarding, the editor nor a selection. Nothing
// opens when there is no log and the home folder is not a directory.
void MenuCommands::showMovesLog()
{
    // Before the first move there is no log to select: the home folder is shown instead.
    const QString log = journalPath();
    if (QFileInfo::exists(log))
        revealInFileManager({log});
    else if (QFileInfo(homeFolder()).isDir())
        openFolderInFileManager(homeFolder());
}
