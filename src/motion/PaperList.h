#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class FlightTrack;
class QQmlEngine;
class QQuickWindow;

// The papers on the flight layer's 3D stage: each is the track of a trashed card that crumples,
// added when its track plans a paper and removed when it lands or goes away. The stage exists
// only while this list is not empty, so an idle screen draws no 3D at all.
class PaperList : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("motion/FlightTrack.h")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { TrackRole = Qt::UserRole + 1 };

    using QAbstractListModel::QAbstractListModel;

    int count() const { return int(m_tracks.size()); }
    void add(FlightTrack* track);
    void remove(FlightTrack* track);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Whether a window can show the stage: its scene graph draws through a 3D graphics API (not the
    // software renderer) and the 3D module can be loaded. Papers take the plain arc otherwise.
    static bool stageAvailable(QQuickWindow* window, QQmlEngine* engine);

signals:
    void countChanged();

private:
    QList<FlightTrack*> m_tracks;
};
