#pragma once

#include "cards/PreviewProcess.h"

#include <QString>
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

public:
    explicit ModelGeometry(QQuick3DObject* parent = nullptr);
    ~ModelGeometry() override;

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isLoaded() const { return m_loaded; }
    bool hasFailed() const { return m_failed; }

    // Shows the buffers as they are.
    void show(const previewProtocol::ModelBuffers& model);

signals:
    void pathChanged();
    void loadedChanged();
    void failedChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void empty();
    void setLoaded(bool loaded);
    void setFailed(bool failed);

    QString m_path;
    quint64 m_generation = 0;
    PreviewProcess::Abandoned m_abandoned;
    bool m_loaded = false;
    bool m_failed = false;
};
