#pragma once

#include "platform/Mounts.h"

#include <QByteArray>
#include <QFile>
#include <QMutex>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <memory>

// The mount table as tests and benchmarks see it, and hand to the programs they start: the
// machine's, without the drives plugged into it. A developer's USB stick, or an image another
// program mounted below /media or /mnt, is never read, chosen or written by a test; the drives a
// test makes stay, as do the system's own file systems.

// The drives a test mounted where the desktop mounts a user's drives (MediaDrive), which the
// machine's drives would otherwise be told apart from by nothing.
class DrivesMadeHere
{
public:
    static void add(const QString& mountPoint)
    {
        QMutexLocker locker(&lock());
        points().append(mountPoint);
    }
    static void remove(const QString& mountPoint)
    {
        QMutexLocker locker(&lock());
        points().removeOne(mountPoint);
    }
    static bool contains(const QString& mountPoint)
    {
        QMutexLocker locker(&lock());
        return points().contains(mountPoint);
    }

private:
    static QMutex& lock()
    {
        static QMutex mutex;
        return mutex;
    }
    static QStringList& points()
    {
        static QStringList made;
        return made;
    }
};

// The lines of a mountinfo text but those of the drives that are plugged into this machine: what
// the system's own places (/media, /run/media, /mnt, removable and USB disks) count as external,
// unless a test made it.
inline QByteArray withoutForeignDrives(const QByteArray& mountInfo)
{
    const QList<QByteArray> lines = mountInfo.split('\n');
    QByteArray readable;
    for (const QByteArray& line : lines) {
        if (!parseMountInfo(line).isEmpty())
            readable += line + '\n';
    }
    // Read once: it asks the user database, which is no place for many threads at a time.
    static const Mounts::Places system = Mounts::livePlaces();
    Mounts::Places places = system;
    places.mountInfo = [readable] { return readable; };
    const Mounts machine(places);
    // read() keeps the order of the lines, and fills in what tells a drive: its device.
    const QList<Mount> table = machine.read();
    QByteArray kept;
    qsizetype index = 0;
    for (const QByteArray& line : lines) {
        if (parseMountInfo(line).isEmpty() || index >= table.size())
            continue;
        const Mount& mount = table[index++];
        if (!machine.isExternal(mount) || DrivesMadeHere::contains(mount.mountPoint))
            kept += line + '\n';
    }
    return kept;
}

// The running system's places as a test sees them: the process's mount table without foreign
// drives, watched for mount events, and no fstab.
inline Mounts::Places ownLivePlaces()
{
    Mounts::Places places = Mounts::livePlaces();
    const QString mountInfo = QStringLiteral("/proc/self/mountinfo");
    places.mountInfo = [mountInfo] {
        QFile file(mountInfo);
        return withoutForeignDrives(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    };
    places.mountInfoPath = mountInfo;
    places.fstabPath.clear();
    return places;
}

// Makes ownLivePlaces() what every caller without a Mounts of its own reads: the default in tests,
// and what a fixture puts back when it goes.
inline void useOwnMounts()
{
    Mounts::setCurrent(std::make_shared<const Mounts>(ownLivePlaces()));
}

// Writes the table a program started from this thread now gets, to the file VARNHOLT_MOUNT_TABLE
// names (the test program sets it at start): the thread's mount namespace without foreign drives.
inline bool writeOwnMountTable()
{
    const QString path = qEnvironmentVariable("VARNHOLT_MOUNT_TABLE");
    QFile live(QStringLiteral("/proc/thread-self/mountinfo"));
    if (path.isEmpty() || !live.open(QIODevice::ReadOnly))
        return false;
    QSaveFile table(path);
    return table.open(QIODevice::WriteOnly) && table.write(withoutForeignDrives(live.readAll())) >= 0
        && table.commit();
}
