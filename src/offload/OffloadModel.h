#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class AppModel;

// The offload page's model. Idle until the user starts an offload. Each application model has one,
// which it owns as a child: the offload sits above the application model and uses it, never the
// other way round.
class OffloadModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application model")
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)

public:
    // The offload model of `app`, made on first use.
    static OffloadModel& of(AppModel& app);

    bool isRunning() const { return m_isRunning; }

signals:
    void isRunningChanged();

private:
    explicit OffloadModel(QObject* parent);

    bool m_isRunning = false;
};
