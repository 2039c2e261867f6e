#pragma once

#include "model/ProjectLocation.h"
#include "platform/Mounts.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class MountEvents;

// One mounted external volume.
struct Volume {
    Q_GADGET
    QML_VALUE_TYPE(volume)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString url MEMBER url CONSTANT)
    Q_PROPERTY(qint64 availableBytes MEMBER availableBytes CONSTANT)
    Q_PROPERTY(qint64 totalBytes MEMBER totalBytes CONSTANT)
    Q_PROPERTY(bool isRemovable MEMBER isRemovable CONSTANT)

public:
    QString id; // the volume's UUID, else its mount point
    QString name; // its label, else the mount point's last component
    QString url; // the mount point
    qint64 availableBytes = 0;
    qint64 totalBytes = 0;
    bool isRemovable = false;

    friend bool operator==(const Volume&, const Volume&) = default;
};

size_t qHash(const Volume& volume, size_t seed = 0) noexcept;

// Knows which volumes are mounted: the external ones for display and every one by UUID for
// finding project folders. Re-reads both in the background whenever something is mounted or
// unmounted, so that nothing on the main thread waits on a device.
class VolumeMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The application model owns the one volume monitor.")
    Q_PROPERTY(QList<Volume> volumes READ volumes NOTIFY volumesChanged)
    Q_PROPERTY(MountedTable mounted READ mounted NOTIFY mountedChanged)

public:
    // Reads the system's mounts (Mounts::current()).
    explicit VolumeMonitor(QObject* parent = nullptr);
    explicit VolumeMonitor(std::shared_ptr<const Mounts> mounts, QObject* parent = nullptr);
    ~VolumeMonitor() override;

    // Sorted by name, as a file manager sorts: ignoring case, numbers by value.
    const QList<Volume>& volumes() const { return m_volumes; }
    const MountedTable& mounted() const { return m_mounted; }

    // Called at the end of every refresh, whether or not anything changed.
    void setOnChange(std::function<void()> onChange) { m_onChange = std::move(onChange); }

    // Reads at once, blocking: for the first reading and for tests.
    Q_INVOKABLE void refresh();
    // Reads in the background. Once it returns, what the monitor holds was read after it was called,
    // by this reading or a later one.
    QCoro::Task<> refreshInBackground();

    std::optional<Volume> externalVolume(const Mount& mount) const;

signals:
    void volumesChanged();
    void mountedChanged();

private:
    struct Reading {
        QList<Volume> volumes;
        MountedTable mounted;
    };
    static Reading read(const Mounts& mounts, const QList<Mount>& table);
    // Reads the drive's capacity.
    static std::optional<Volume> externalVolume(const Mounts& mounts, const Mount& mount);
    void apply(quint64 generation, Reading reading);

    std::shared_ptr<const Mounts> m_mounts;
    quint64 m_generation = 0;
    quint64 m_shownGeneration = 0;
    MountEvents* m_events = nullptr;
    QList<Volume> m_volumes;
    MountedTable m_mounted;
    std::function<void()> m_onChange;
};
