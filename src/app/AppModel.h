#pragma once

#include "app/AppRecords.h"
#include "model/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class Inbox;
class StateWriter;
class TriageModel;
class Updates;
class VolumeMonitor;
struct Volume;

// The one application-wide model: the state file's contents, the sidebar selection, the project
// open in the editor, the last folder drop and its banner, and one sorting model per source.
// Every change of the state is saved at once, off the main thread and in order (StateWriter); a
// change noted to be saved with a later one is written at quit at the latest.
class AppModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        QString accessProblem READ accessProblemText WRITE setAccessProblemText NOTIFY accessProblemChanged)
    Q_PROPERTY(bool isOnboarding READ isOnboarding NOTIFY isOnboardingChanged)
    Q_PROPERTY(Updates* updates READ updates CONSTANT)
    Q_MOC_INCLUDE("platform/Updates.h")

public:
    // Without a state: read the state file (or use the defaults), save what the launch changed,
    // and start the sources.
    // With one: use it as it is and never save (for previews and tests). No default argument: a
    // default constructor would make the QML engine build a model of its own instead of create().
    explicit AppModel(std::optional<AppState> given, QObject* parent = nullptr);
    ~AppModel() override;

    // The model views read: the one the program made (the latest made, in tests).
    static AppModel* instance();
    static AppModel* create(QQmlEngine*, QJSEngine*);

    // The state, and a change of it (saved at once when this model persists its state).
    const AppState& state() const { return m_state; }
    void setState(const AppState& state);
    bool persistsState() const { return m_persistsState; }
    // Blocks until every save asked for is on disk (for quitting and tests).
    void waitForSaves() const;
    // How many saves this model has asked for: one per user action.
    int savesRequested() const;

    const std::optional<QString>& accessProblem() const { return m_accessProblem; }
    void setAccessProblem(const std::optional<QString>& problem);
    QString accessProblemText() const { return m_accessProblem.value_or(QString()); }
    void setAccessProblemText(const QString& text);

    const std::optional<SidebarItem>& selection() const { return m_selection; }
    void setSelection(const std::optional<SidebarItem>& selection);

    const std::optional<ProjectDraft>& projectDraft() const { return m_projectDraft; }
    void setProjectDraft(const std::optional<ProjectDraft>& draft);

    const std::optional<ProjectCreation>& lastCreation() const { return m_lastCreation; }
    const std::optional<ProjectNotice>& projectNotice() const { return m_projectNotice; }
    void setProjectNotice(const std::optional<ProjectNotice>& notice);

    bool isOnboarding() const { return m_isOnboarding; }

    VolumeMonitor& volumes() const { return *m_volumes; }
    Updates* updates() const { return m_updates.get(); }

    // Sources and their sorting models.
    TriageModel* triageModel(const QUuid& sourceID);
    TriageModel* activeTriageModel();
    void addSource(const QString& folder);
    void removeSource(const QUuid& sourceID);
    void startWelcomeTour();
    void finishOnboarding(const QList<Source>& chosen);
    void rescanAll();
    // Ends once no sorting model is moving files, so that quitting never leaves a moved file
    // without its moves-log line and undo entry.
    QCoro::Task<> untilSortingIdle();
    QDateTime lastSeen(const QUuid& sourceID) const;
    void markSeen(const QUuid& sourceID);
    // What arrived in the sources since the user last looked at each.
    Inbox& inbox() const { return *m_inbox; }

    // Projects, slots and suggestions.
    QList<Project> slotProjects() const;
    void beginNewProject();
    int nextColorIndex() const;
    // Saves a made or edited project once its subfolders exist; they are created off the main
    // thread. False, with accessProblem set, when they can't be.
    QCoro::Task<bool> saveProject(Project project);
    void deleteProject(const QUuid& projectID);
    void togglePinned(const QUuid& projectID);
    void moveProjects(const QList<int>& offsets, int destination);
    void markOffloaded(const QUuid& projectID, const OffloadNote& note);
    void clearOffloaded(const QUuid& projectID);
    void restoreOffloaded(const QUuid& projectID, bool wasPinned);
    void refreshProjectDrives();
    std::optional<Suggestion> suggestion(const FileItem& item) const;
    // The folder on the volume that receives offloaded projects, wherever the volume is mounted now:
    // the one remembered for it (kept relative to its root), else "Projects" at its root.
    QString offloadDestination(const Volume& volume) const;
    void setOffloadDestination(const QString& folder, const Volume& volume);
    // Why the project's folder must never be offloaded (it is the root, the home folder or this
    // program's, holds a source or another project, or lies inside a source); none when it may be.
    std::optional<QString> offloadRefusal(const Project& project) const;
    // Projects whose originals an offload is working on: nothing is filed into them meanwhile.
    bool isOffloading(const QUuid& projectID) const { return m_offloading.contains(projectID); }
    void setOffloading(const QUuid& projectID, bool offloading);
    void noteBatchesHandled(int count);
    // The same for batches being filed: saved with the filing's hints.
    void noteBatchesFiled(int count);
    // Filed files teach the hints their origins and name tokens for the project; one save for all,
    // which also writes what noteBatchesFiled noted.
    void learnHints(const QList<FileItem>& items, const QUuid& projectID);

    // Projects from dropped folders, looked at off the main thread; one save for the drop.
    QCoro::Task<QList<Project>> makeProjects(QStringList folders, int insertAt, bool atEnd);
    void undoLastCreation();
    void forgetLastCreation();
    static QString projectNoticeText(const QList<Project>& made, bool adopted, int skipped, bool notPinned);

signals:
    void stateChanged();
    void accessProblemChanged();
    void selectionChanged();
    void projectDraftChanged();
    void lastCreationChanged();
    void projectNoticeChanged();
    void isOnboardingChanged();
    void offloadingChanged();

private:
    struct FolderDropResult;
    struct DroppedFolder;

    void save();
    void changeState(const std::function<void(AppState&)>& change);
    void setLastCreation(const std::optional<ProjectCreation>& creation);
    void setOnboarding(bool onboarding);
    void selectFirstSource();
    // Brings the projects' drive records in step with the mounts; true when any changed.
    bool refreshDrives();
    static void sweepPartialCopiesInBackground();
    QCoro::Task<> startSortingModels();
    QCoro::Task<> startSortingModel(QUuid sourceID);
    QCoro::Task<FolderDropResult> projectFromFolder(DroppedFolder dropped, QHash<QString, QString> resolved);
    // Forgets the sorting model of a source that left, and deletes it once its file tasks end.
    QCoro::Task<> retireSortingModel(QUuid sourceID);

    AppState m_state;
    bool m_persistsState = true;
    bool m_unsaved = false; // changed since the last save, to be written with the next
    int m_savesHeld = 0; // while an action of several steps runs, its steps save once at its end
    std::unique_ptr<StateWriter> m_writer; // only when the state persists
    std::optional<QString> m_accessProblem;
    std::optional<SidebarItem> m_selection;
    std::optional<ProjectDraft> m_projectDraft;
    std::optional<ProjectCreation> m_lastCreation;
    std::optional<ProjectNotice> m_projectNotice;
    bool m_isOnboarding = false;
    std::unique_ptr<VolumeMonitor> m_volumes;
    std::unique_ptr<Updates> m_updates;
    std::map<QUuid, QPointer<TriageModel>> m_triageModels;
    std::unique_ptr<Inbox> m_inbox; // after the sorting models: it lets go of them first
    QSet<QUuid> m_offloading;
};

// The defaults of the sorting settings.
void registerSortingDefaults();
