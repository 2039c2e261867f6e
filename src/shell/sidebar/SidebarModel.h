#pragma once

#include "platform/ViewOwned.h"
#include "shell/sidebar/SidebarLists.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

class AppModel;

// What the sidebar lists, read from the application model and its volume monitor and followed as
// they change, and the operations of its rows, each passed on to the application model. It holds
// no state of its own besides the lists.
class SidebarModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractListModel* sources READ sourcesModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* projects READ projectsModel CONSTANT)
    Q_PROPERTY(QAbstractListModel* volumes READ volumesModel CONSTANT)
    Q_PROPERTY(QString selection READ selection NOTIFY selectionChanged)
    Q_PROPERTY(QColor nextProjectColor READ nextProjectColor NOTIFY nextProjectColorChanged)

public:
    // Over the program's model.
    explicit SidebarModel(QObject* parent = nullptr);
    explicit SidebarModel(AppModel* app, QObject* parent = nullptr);

    const ProjectListModel& projects() const { return *m_projects; }
    QAbstractListModel* sourcesModel() { return m_sources.get(); }
    QAbstractListModel* projectsModel() { return m_projects.get(); }
    QAbstractListModel* volumesModel() { return m_volumes.get(); }

    // The selected row: "offload", "source:" and the source's UUID, or the empty text for none.
    QString selection() const { return m_selection; }
    static QString sourceKey(const QUuid& id);
    static QString offloadKey() { return QStringLiteral("offload"); }
    Q_INVOKABLE void select(const QString& key);

    // The colour the next project would get.
    QColor nextProjectColor() const { return m_nextProjectColor; }

    // "Add folder…": the chosen folder becomes a source, or selects the one it already is.
    Q_INVOKABLE void addSource(const QUrl& folder);
    Q_INVOKABLE void removeSource(const QString& sourceID);
    Q_INVOKABLE void showSourceInFileManager(const QString& sourceID);

    Q_INVOKABLE void newProject();
    Q_INVOKABLE void editProject(const QString& projectID);
    Q_INVOKABLE void togglePinned(const QString& projectID);
    Q_INVOKABLE void showProjectInFileManager(const QString& projectID);
    Q_INVOKABLE void removeProject(const QString& projectID);
    // A row dragged from its place to the gap before row `gap` (0 to the number of projects).
    Q_INVOKABLE void moveProject(int from, int gap);
    // Folders dropped at the gap before row `gap`, or at the end of the list.
    Q_INVOKABLE void dropFolders(const QList<QUrl>& urls, int gap, bool atEnd);

signals:
    void selectionChanged();
    void nextProjectColorChanged();

private:
    void updateSources();
    void updateProjects();
    void updateVolumes();
    void updateSelection();
    std::optional<Project> project(const QString& projectID) const;
    std::optional<Source> source(const QString& sourceID) const;

    QPointer<AppModel> m_app;
    // The sidebar's view declares this model first, so it goes before the lists showing these.
    ViewOwned<SourceListModel> m_sources;
    ViewOwned<ProjectListModel> m_projects;
    ViewOwned<VolumeListModel> m_volumes;
    QString m_selection;
    QColor m_nextProjectColor;
};
