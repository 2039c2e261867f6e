#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppModel;
class TriageModel;
class QJSEngine;
class QQmlEngine;

// What the menu commands depend on, read from the application model.
struct MenuInputs
{
    bool isOnboarding = false;
    bool editorOpen = false; // a project draft is open in the editor sheet
    bool hasActiveModel = false; // a source is selected and has its sorting model
    bool activeIsGrid = false;
};

// Which commands are enabled. "Undo" and "Show Moves Log" always are; "Check for Updates…" exists
// only with an updater.
struct MenuEnabling
{
    bool newProject = false;
    bool welcomeTour = false;
    bool moveToTrash = false;
    bool showInFileManager = false;
    bool deselectAll = false;
    bool toggleGrid = false;
    bool addFolder = false;

    friend bool operator==(const MenuEnabling&, const MenuEnabling&) = default;
};

MenuEnabling menuEnabling(const MenuInputs& inputs);

// Where Ctrl+Z goes: the text field being edited, the last folder drop, or the sorting model of
// the selected source.
enum class UndoTarget { FocusedField, LastCreation, SortingModel };

UndoTarget undoTarget(bool editorOpen, bool hasLastCreation, bool hasActiveModel);

// The clean absolute path of a folder chosen in a folder dialog; empty for anything not local.
QString chosenFolderPath(const QUrl& folder);
// The paths of dropped items for AppModel::makeProjects, in drop order. A URL that names no local
// file (a web link) gives an empty path, which is refused there like any other non-folder.
QStringList droppedFolderPaths(const QList<QUrl>& urls);

// The menu commands of the main window: their enabled states, followed as the model changes, and
// their actions. Every action checks its rule again when it runs: a command whose target has gone
// in the meantime does nothing.
class MenuCommands : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool canNewProject READ canNewProject NOTIFY enablingChanged)
    Q_PROPERTY(bool canWelcomeTour READ canWelcomeTour NOTIFY enablingChanged)
    Q_PROPERTY(bool canMoveToTrash READ canMoveToTrash NOTIFY enablingChanged)
    Q_PROPERTY(bool canShowInFileManager READ canShowInFileManager NOTIFY enablingChanged)
    Q_PROPERTY(bool canDeselectAll READ canDeselectAll NOTIFY enablingChanged)
    Q_PROPERTY(bool canToggleGrid READ canToggleGrid NOTIFY enablingChanged)
    Q_PROPERTY(bool canAddFolder READ canAddFolder NOTIFY enablingChanged)
    Q_PROPERTY(bool hasUpdater READ hasUpdater CONSTANT)

public:
    explicit MenuCommands(AppModel* app, QObject* parent = nullptr);
    static MenuCommands* create(QQmlEngine*, QJSEngine*);

    bool canNewProject() const { return m_enabling.newProject; }
    bool canWelcomeTour() const { return m_enabling.welcomeTour; }
    bool canMoveToTrash() const { return m_enabling.moveToTrash; }
    bool canShowInFileManager() const { return m_enabling.showInFileManager; }
    bool canDeselectAll() const { return m_enabling.deselectAll; }
    bool canToggleGrid() const { return m_enabling.toggleGrid; }
    bool canAddFolder() const { return m_enabling.addFolder; }
    bool hasUpdater() const;

    // False when the undo belongs to the focused text field: the view passes it on.
    Q_INVOKABLE bool undo();
    Q_INVOKABLE void checkForUpdates();
    Q_INVOKABLE void newProject();
    Q_INVOKABLE void welcomeTour();
    Q_INVOKABLE void moveToTrash();
    Q_INVOKABLE void showInFileManager();
    Q_INVOKABLE void deselectAll();
    Q_INVOKABLE void toggleGrid();
    Q_INVOKABLE void addFolderToSort(const QUrl& folder);
    Q_INVOKABLE void showMovesLog();

signals:
    void enablingChanged();

private:
    MenuInputs inputs() const;
    void update();

    QPointer<AppModel> m_app;
    QPointer<TriageModel> m_watched;
    MenuEnabling m_enabling;
};
