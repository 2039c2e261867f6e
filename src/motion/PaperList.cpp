/*
 * Keeps the papers' tracks as a list model with a single role, so that QML can make one view per
 * track. Adding and removing both wrap the change in the model's begin and end calls and only then
 * announce the new count; a call that would change nothing returns early. The list holds plain
 * pointers, so a track must be removed before it is destroyed.
 */
#include "motion/PaperList.h"

#include "motion/FlightTrack.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

void PaperList::add(FlightTrack* track)
{
    if (!track || m_tracks.contains(track))
        return;
    beginInsertRows({}, int(m_tracks.size()), int(m_tracks.size()));
    m_tracks.append(track);
    endInsertRows();
    emit countChanged();
}

void PaperList::remove(FlightTrack* track)
{
    const qsizetype row = m_tracks.indexOf(track);
    if (row < 0)
        return;
    beginRemoveRows({}, int(row), int(row));
    m_tracks.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

int PaperList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_tracks.size());
}

QVariant PaperList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_tracks.size() || role != TrackRole)
        return {};
    return QVariant::fromValue(m_tracks[index.row()]);
}

QHash<int, QByteArray> PaperList::roleNames() const
{
    return {{TrackRole, "track"}};
}

bool PaperList::stageAvailable(QQuickWindow* window, QQmlEngine* engine)
{
    // These exits come before the one-time probe, so a missing engine or a software renderer
    // leaves its answer open. The first call to get past them settles it for the whole process.
    if (!window || !engine)
        return false;
    const QSGRendererInterface* renderer = window->rendererInterface();
    if (!renderer || !QSGRendererInterface::isApiRhiBased(renderer->graphicsApi()))
        return false;
    // Asked once: whether the 3D module's QML types are installed.
    static const bool moduleFound = [engine] {
        QQmlComponent probe(engine);
        probe.setData("import QtQuick3D\nNode {}\n", QUrl());
        return probe.isReady();
    }();
    return moduleFound;
}
