#pragma once

#include "app/AppRecords.h"
#include "model/FileItem.h"
#include "model/FolderRules.h"
#include "model/Project.h"

#include <QFuture>
#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;

// The projects: their order and slots, making and editing them (the draft in the editor sheet),
// folders dropped to become projects and the undo of the last drop, and the hints that suggest
// a project for a file. Part of the application model, which owns it and saves what it changes.
class Projects : public QObject
{
    Q_OBJECT

public:
    explicit Projects(AppModel& app);

    // The pinned projects that are on this computer, at most nine, in slot order.
    QList<Project> slotProjects() const;
    std::optional<Suggestion> suggestion(const FileItem& item) const;

    const std::optional<ProjectDraft>& projectDraft() const { return m_projectDraft; }
    void setProjectDraft(const std::optional<ProjectDraft>& draft);
    void beginNewProject();
    int nextColorIndex() const;
    // Saves a made or edited project once its subfolders exist; they are created off the main
    // thread. False, with the application's access problem set, when they can't be.
    QCoro::Task<bool> saveProject(Project project);
    void deleteProject(const QUuid& projectID);
    void togglePinned(const QUuid& projectID);
    void moveProjects(const QList<int>& offsets, int destination);

    // Batches handled or filed, counted for the batching hint: handled ones are saved at once,
    // filed ones with the filing's hints.
    void noteBatchesHandled(int count);
    void noteBatchesFiled(int count);
    // Filed files teach the hints their origins and name tokens for the project; one save for all,
    // which also writes what noteBatchesFiled noted.
    void learnHints(const QList<FileItem>& items, const QUuid& projectID);

    // Projects from dropped folders, looked at off the main thread; one save for the drop.
    QCoro::Task<QList<Project>> makeProjects(QStringList folders, int insertAt, bool atEnd);
    const std::optional<ProjectCreation>& lastCreation() const { return m_lastCreation; }
    void undoLastCreation();
    void forgetLastCreation();
    const std::optional<ProjectNotice>& projectNotice() const { return m_projectNotice; }
    void setProjectNotice(const std::optional<ProjectNotice>& notice);
    static QString projectNoticeText(const QList<Project>& made, bool adopted, int skipped, bool notPinned);
    // Why the project's folder may not be one (the folder rules, with links resolved: this reads
    // the disk), as the sentence the editor and the first run show; none when it may.
    static std::optional<QString> folderRefusal(
        const Project& project, const QList<Source>& sources, const FolderPlaces& places);

signals:
    void projectDraftChanged();
    void lastCreationChanged();
    void projectNoticeChanged();

private:
    struct FolderDropResult;
    struct DroppedFolder;

    void setLastCreation(const std::optional<ProjectCreation>& creation);
    QCoro::Task<FolderDropResult> projectFromFolder(DroppedFolder dropped, QHash<QString, QString> resolved);

    AppModel& m_app;
    std::optional<ProjectDraft> m_projectDraft;
    std::optional<ProjectCreation> m_lastCreation;
    std::optional<ProjectNotice> m_projectNotice;
    QFuture<void> m_folderRemoval; // the folders of an undone drop, being removed
};
