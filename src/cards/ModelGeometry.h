#pragma once

#include "cards/PreviewProcess.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

// The triangles of a 3D model file for a Quick 3D model, read by the preview helper (never in the
// program) and already centred and scaled into the unit sphere. Empty until the model has come;
// a model that comes for a file the geometry no longer shows is dropped.
class ModelGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)

public:
    explicit ModelGeometry(QQuick3DObject* parent = nullptr);
    ~ModelGeometry() override;

    QString path() const { return m_path; }
    void setPath(const QString& path);
    bool isLoaded() const { return m_loaded; }

    // Shows the buffers as they are.
    void show(const previewProtocol::ModelBuffers& model);

signals:
    void pathChanged();
    void loadedChanged();

private:
    QCoro::Task<> load(quint64 generation);
    void setLoaded(bool loaded);

    QString m_path;
    quint64 m_generation = 0;
    PreviewProcess::Abandoned m_abandoned;
    bool m_loaded = false;
};
