#pragma once

#include "DriveImage.h"
#include "OwnMounts.h"
#include "TestSupport.h"
#include "platform/Mounts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <unistd.h>

// A real drive: an ext4 image loop-mounted where the desktop mounts a user's drives, on a machine
// whose mount table is the live one without its own drives (OwnMounts.h). Needs root; `reason()` says why
// there is none otherwise.
class LoopDrive
{
public:
    explicit LoopDrive(const QString& label = QStringLiteral("Drive"), int megabytes = 64)
        : m_label(label)
    {
        if (::geteuid() != 0) {
            m_reason = "loop-mounting a drive image needs root";
            return;
        }
        m_image.emplace(label, megabytes);
        if (!m_image->failure().isEmpty()) {
            m_reason = m_image->failure();
            return;
        }
        m_mountPoint = m_image->folder() + "/media/alice/" + label;
        QDir().mkpath(m_mountPoint);
        if (!plugIn()) {
            m_reason = "couldn't loop-mount the image here";
            return;
        }
        useMediaRoot(mediaRoot());
        for (const Mount& mount : Mounts::current()->read()) {
            if (mount.mountPoint == m_mountPoint)
                m_id = mount.uuid.value_or(mount.mountPoint);
        }
    }

    ~LoopDrive()
    {
        if (m_mounted)
            run("umount", {"-l", m_mountPoint});
        useOwnMounts();
    }

    // The live mount table without foreign drives, with the drives the user plugs in mounted below
    // `root`: what a child process given mediaRoot() calls to see the drive as its parent does.
    static void useMediaRoot(const QString& root)
    {
        Mounts::Places places = ownLivePlaces();
        places.mediaRoot = root;
        places.userName = "alice";
        places.fstabPath.clear();
        Mounts::setCurrent(std::make_shared<const Mounts>(places));
    }

    bool isReady() const { return m_reason.isEmpty(); }
    QString mediaRoot() const { return m_image ? m_image->folder() + "/media" : QString(); }
    const char* reason() const { return m_reason.constData(); }
    const QString& mountPoint() const { return m_mountPoint; }
    const QString& id() const { return m_id; }
    const QString& label() const { return m_label; }
    QString path(const QString& relative) const { return m_mountPoint + "/" + relative; }

    // Pulled out: lazily, as a drive that goes while files are open on it.
    void unplug()
    {
        if (m_mounted && run("umount", {"-l", m_mountPoint}))
            m_mounted = false;
    }
    bool plugIn()
    {
        if (!m_mounted)
            m_mounted = run("mount", {"-o", "loop", m_image->path(), m_mountPoint});
        return m_mounted;
    }

    static bool run(const QString& program, const QStringList& arguments)
    {
        return DriveImage::run(program, arguments);
    }

private:
    QString m_label;
    std::optional<DriveImage> m_image;
    QString m_mountPoint;
    QString m_id;
    QByteArray m_reason;
    bool m_mounted = false;
};

#define REQUIRE_LOOP_DRIVE(drive)                                                                            \
    if (!(drive).isReady())                                                                                  \
    GTEST_SKIP() << (drive).reason()
