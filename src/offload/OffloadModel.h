#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// The offload page's model. Idle until the user starts an offload.
class OffloadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application model")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    explicit OffloadModel(QObject* parent = nullptr);

    bool isRunning() const { return m_isRunning; }

signals:
    void isRunningChanged();

private:
    bool m_isRunning = false;
};
