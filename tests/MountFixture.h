#pragma once

#include "OwnMounts.h"
#include "TestSupport.h"
#include "platform/Mounts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A pretend machine in a temporary folder: a mountinfo text, a /dev with its by-uuid and by-label
// links, a /sys that says which disks are removable or on USB, and the media folders. The system's
// own disk is mounted at "/"; drives are mounted below root(), mostly under media().
class MountFixture {
public:
    struct Device {
        QString name; // "sdb1"
        std::optional<QString> uuid;
        std::optional<QString> label;
        bool removable = false;
        bool usb = false;
    };

    MountFixture()
        : m_root(QFileInfo(m_dir.path()).canonicalFilePath())
        , m_text(std::make_shared<QByteArray>())
    {
        addDevice({"vda", "ROOT-UUID", std::nullopt});
        mount("/dev/vda", "/");
        m_text->append("22 1 0:21 / /proc rw - proc proc rw\n"
                       "25 1 0:23 / /dev/shm rw - tmpfs tmpfs rw\n");
    }

    ~MountFixture()
    {
        if (m_installed)
            useOwnMounts();
    }

    const QString& root() const { return m_root; }
    static QString user() { return QStringLiteral("alice"); }
    // Where the desktop mounts a drive of that name for the user.
    QString media(const QString& name) const { return m_root + "/media/" + user() + "/" + name; }

    // A partition "<disk><n>" of a disk that lives on USB or on the machine's own controller.
    void addDevice(const Device& device)
    {
        writeFile(m_root + "/dev/" + device.name);
        const QString disk = QString(device.name).remove(QRegularExpression("\\d+$"));
        const QString bus = device.usb ? "/sys/devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6"
                                       : "/sys/devices/pci0000:00/0000:00:17.0/ata1/host0";
        const QString diskFolder = m_root + bus + "/block/" + disk;
        QString folder = diskFolder;
        if (disk != device.name) {
            folder += "/" + device.name;
            writeFile(folder + "/partition");
        }
        QDir().mkpath(folder);
        writeFile(diskFolder + "/removable", device.removable ? "1\n" : "0\n");
        QDir().mkpath(m_root + "/sys/class/block");
        QFile::link(folder, m_root + "/sys/class/block/" + device.name);
        if (device.uuid)
            diskLink("by-uuid", *device.uuid, device.name);
        if (device.label)
            diskLink("by-label", *device.label, device.name);
    }

    // Appends a mount line; a mount point inside the fixture is made as a folder.
    void mount(const QString& source, const QString& mountPoint, const QString& fileSystem = "ext4",
        const QString& fsRoot = "/")
    {
        if (mountPoint.startsWith(m_root))
            QDir().mkpath(mountPoint);
        m_text->append(QStringLiteral("%1 1 8:%1 %2 %3 rw,relatime shared:1 - %4 %5 rw\n")
                           .arg(++m_nextId)
                           .arg(escaped(fsRoot), escaped(mountPoint), fileSystem, source)
                           .toUtf8());
    }

    // Takes the mount lines of a mount point out; its folder stays, as after a real unmount.
    void unmount(const QString& mountPoint)
    {
        const QByteArray field = " " + escaped(mountPoint).toUtf8() + " ";
        QList<QByteArray> lines = m_text->split('\n');
        lines.removeIf([&](const QByteArray& line) { return line.contains(field); });
        *m_text = lines.join('\n');
    }

    std::shared_ptr<const Mounts> mounts() const
    {
        return std::make_shared<const Mounts>(Mounts::Places {
            .mountInfo = [text = m_text] { return *text; },
            .mountInfoPath = {},
            .devRoot = m_root + "/dev",
            .sysRoot = m_root + "/sys",
            .mediaRoot = m_root + "/media",
            .runMediaRoot = m_root + "/run/media",
            .mntRoot = m_root + "/mnt",
            .userName = user(),
            .fstabPath = m_root + "/etc/fstab",
            .udevDataRoot = m_root + "/run/udev/data",
        });
    }

    // What udev's probe recorded of the device mounted at `mountPoint` (ID_FS_TYPE).
    void setUdevFileSystem(const QString& mountPoint, const QString& type) const
    {
        const Mount mount = mountAt(mountPoint);
        writeFile(QStringLiteral("%1/run/udev/data/b%2:%3").arg(m_root).arg(mount.major).arg(mount.minor),
            "S:disk/by-uuid/x\nE:ID_FS_USAGE=filesystem\nE:ID_FS_TYPE=" + type.toUtf8() + "\n");
    }

    // The machine's fstab; none until this is called.
    void setFstab(const QByteArray& text) const { writeFile(m_root + "/etc/fstab", text); }

    // A USB stick labelled "Stick" plugged in at media("Stick"), on a machine every caller reads
    // (install); returns the stick's folder.
    QString plugInStick()
    {
        addDevice({"sdb1", "STICK-UUID", "Stick", true, true});
        mount("/dev/sdb1", media("Stick"));
        install();
        return media("Stick");
    }

    // Makes this machine the one every caller reads, until the fixture goes.
    void install()
    {
        Mounts::setCurrent(mounts());
        m_installed = true;
    }

    // The topmost mount at a mount point.
    Mount mountAt(const QString& mountPoint) const
    {
        Mount found;
        for (const Mount& mount : mounts()->read()) {
            if (mount.mountPoint == mountPoint)
                found = mount;
        }
        return found;
    }

private:
    static QString escaped(QString path) { return path.replace("\\", "\\134").replace(" ", "\\040"); }

    void diskLink(const QString& kind, QString name, const QString& device)
    {
        const QString folder = m_root + "/dev/disk/" + kind;
        QDir().mkpath(folder);
        QFile::link("../../" + device, folder + "/" + name.replace(" ", "\\x20").replace("/", "\\x2f"));
    }

    QTemporaryDir m_dir;
    QString m_root;
    std::shared_ptr<QByteArray> m_text;
    int m_nextId = 30;
    bool m_installed = false;
};
