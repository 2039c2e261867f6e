#pragma once

#include "cards/PreviewProcess.h"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

// The triangles of a 3D model file for a Quick 3D model, read by the preview helper (never in the
// program) and already centred and scaled into the unit sphere. Empty until the model has come,
// and for good when none comes (`failed`); a model that comes for a file the geometry no longer
// shows is dropped. Empty, it has the model's vertex layout and no vertices.
class ModelGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(bool failed READ hasFailed NOTIFY failedChanged)
    // The file's lights as the stage sets them (lightForStage), none until the model has come.
    Q_PROPERTY(QVariantList lights READ lights NOTIFY lightsChanged)

public:
    explicit ModelGeometry(QQuick3DObject* parent = nullptr);
    ~ModelGeometry() override;

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isLoaded() const { return m_loaded; }
    bool hasFailed() const { return m_failed; }
    QVariantList lights() const { return m_lights; }

    // Shows the buffers as they are.
    void show(const previewProtocol::ModelBuffers& model);

    // A light for the stage: its `kind` ("directional", "point", "spot" or "ambient"), whether it
    // is placed `withModel`, its `color` within white and a `brightness` that scales it, its
    // `position` and the `rotation` that turns the stage's −z axis to where it shines, its fades
    // in the stage's units and a spot's cone angles in degrees.
    static QVariantMap lightForStage(const previewProtocol::ModelLight& light);

signals:
    void pathChanged();
    void loadedChanged();
    void failedChanged();
    void lightsChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void empty();
    void setLoaded(bool loaded);
    void setFailed(bool failed);
    void setLights(const QVariantList& lights);

    QString m_path;
    quint64 m_generation = 0;
    PreviewProcess::Abandoned m_abandoned;
    bool m_loaded = false;
    bool m_failed = false;
    QVariantList m_lights;
};
