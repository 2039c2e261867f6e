#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when anything is mounted or unmounted. The kernel flags the mount table file as an
// exceptional condition whenever the table changes; a label change without a remount goes unseen.
class MountEvents : public QObject {
    Q_OBJECT

public:
    // Watches the given mountinfo file; does nothing when it cannot be opened.
    explicit MountEvents(const QString& mountInfoPath, QObject* parent = nullptr);
    ~MountEvents() override;

    bool isWatching() const { return m_descriptor >= 0; }

signals:
    void changed();

private:
    int m_descriptor = -1;
    QSocketNotifier* m_notifier = nullptr;
};
