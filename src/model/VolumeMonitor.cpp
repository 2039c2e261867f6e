#include "model/VolumeMonitor.h"

#include "platform/MountEvents.h"

#include "platform/NameOrder.h"
#include <QHash>

#include <algorithm>

size_t qHash(const Volume& volume, size_t seed) noexcept
{
    return qHashMulti(seed, volume.id, volume.name, volume.url, volume.availableBytes, volume.totalBytes,
        volume.isRemovable);
}

VolumeMonitor::VolumeMonitor(QObject* parent)
    : VolumeMonitor(Mounts::current(), parent)
{ }

VolumeMonitor::VolumeMonitor(std::shared_ptr<const Mounts> mounts, QObject* parent)
    : QObject(parent)
    , m_mounts(std::move(mounts))
{
    refresh();
    if (!m_mounts->places().mountInfoPath.isEmpty()) {
        m_events = new MountEvents(m_mounts->places().mountInfoPath, this);
        connect(m_events, &MountEvents::changed, this, &VolumeMonitor::refresh);
    }
}

VolumeMonitor::~VolumeMonitor() = default;

void VolumeMonitor::refresh()
{
    const QList<Mount> table = m_mounts->read();
    const MountedTable mounted = mountedVolumesByUUID(table);

    QList<Volume> volumes;
    for (const Mount& mount : table) {
        std::optional<Volume> volume = externalVolume(mount);
        if (!volume)
            continue;
        // A volume mounted twice is listed once, at the mount that finds its projects.
        if (mount.uuid && mounted.value(*mount.uuid) != mount.mountPoint)
            continue;
        volumes.append(std::move(*volume));
    }
    const QCollator collator = fileManagerCollator();
    std::stable_sort(volumes.begin(), volumes.end(),
        [&](const Volume& a, const Volume& b) { return collator.compare(a.name, b.name) < 0; });

    if (m_volumes != volumes) {
        m_volumes = std::move(volumes);
        emit volumesChanged();
    }
    if (m_mounted != mounted) {
        m_mounted = mounted;
        emit mountedChanged();
    }
    if (m_onChange)
        m_onChange();
}

std::optional<Volume> VolumeMonitor::externalVolume(const Mount& mount) const
{
    if (!m_mounts->isExternal(mount))
        return std::nullopt;
    const Capacity capacity = m_mounts->capacity(mount);
    return Volume {
        .id = mount.uuid.value_or(mount.mountPoint),
        .name = Mounts::volumeName(mount),
        .url = mount.mountPoint,
        .availableBytes = capacity.availableBytes,
        .totalBytes = capacity.totalBytes,
        .isRemovable = m_mounts->isRemovable(mount),
    };
}
