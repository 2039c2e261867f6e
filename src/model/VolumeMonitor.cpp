#include "model/VolumeMonitor.h"

#include "platform/Background.h"
#include "platform/MountEvents.h"

#include <QPointer>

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
        connect(m_events, &MountEvents::changed, this, &VolumeMonitor::refreshInBackground);
    }
}

VolumeMonitor::~VolumeMonitor() = default;

void VolumeMonitor::refresh()
{
    const quint64 generation = ++m_generation;
    apply(generation, read(*m_mounts, m_mounts->read()));
}

QCoro::Task<> VolumeMonitor::refreshInBackground()
{
    const quint64 generation = ++m_generation;
    const QPointer self(this);
    // The monitor may be gone when the work runs: it holds the mounts, not the monitor.
    const auto work = [mounts = m_mounts] { return read(*mounts, mounts->read()); };
    Reading reading = co_await inBackground(work);
    if (self)
        self->apply(generation, std::move(reading));
}

VolumeMonitor::Reading VolumeMonitor::read(const Mounts& mounts, const QList<Mount>& table)
{
    Reading reading;
    reading.mounted = mountedVolumesByUUID(table, mounts);
    for (const Mount& mount : table) {
        std::optional<Volume> volume = externalVolume(mounts, mount);
        if (!volume)
            continue;
        // A volume mounted twice is listed once, at the mount that finds its projects.
        if (mount.uuid && reading.mounted.byUuid.value(*mount.uuid) != mount.mountPoint)
            continue;
        reading.volumes.append(std::move(*volume));
    }
    const QCollator collator = fileManagerCollator();
    std::stable_sort(reading.volumes.begin(), reading.volumes.end(),
        [&](const Volume& a, const Volume& b) { return collator.compare(a.name, b.name) < 0; });
    return reading;
}

void VolumeMonitor::apply(quint64 generation, Reading reading)
{
    // A reading begun before the one shown would take the monitor back in time. One begun after it
    // is shown even while a later one is still being read: whoever awaited it goes on knowing the
    // drives as they were at least when it asked.
    if (generation <= m_shownGeneration)
        return;
    m_shownGeneration = generation;
    if (m_volumes != reading.volumes) {
        m_volumes = std::move(reading.volumes);
        emit volumesChanged();
    }
    if (m_mounted != reading.mounted) {
        m_mounted = std::move(reading.mounted);
        emit mountedChanged();
    }
    if (m_onChange)
        m_onChange();
}

std::optional<Volume> VolumeMonitor::externalVolume(const Mount& mount) const
{
    return externalVolume(*m_mounts, mount);
}

std::optional<Volume> VolumeMonitor::externalVolume(const Mounts& mounts, const Mount& mount)
{
    if (!mounts.isExternal(mount))
        return std::nullopt;
    const Capacity capacity = mounts.capacity(mount);
    return Volume {
        .id = mount.uuid.value_or(mount.mountPoint),
        .name = Mounts::volumeName(mount),
        .url = mount.mountPoint,
        .availableBytes = capacity.availableBytes,
        .totalBytes = capacity.totalBytes,
        .isRemovable = mounts.isRemovable(mount),
    };
}
