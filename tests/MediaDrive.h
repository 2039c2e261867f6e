#pragma once

#include "DriveImage.h"
#include "OwnMounts.h"

#include <QDir>
#include <QFile>

#include <optional>
#include <fcntl.h>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

// A real drive for the real program: an ext4 image loop-mounted at /media/<user>/<label>, where the
// desktop mounts a user's drives. The mount is made in a mount namespace of the calling thread's
// own (over a /media of its own), so only this thread and the processes it starts from now on see
// it: no other test, and nothing outside, ever finds the drive, and it goes when the test ends. The
// drives the machine has mounted elsewhere (/mnt, /run/media) stay out of the programs' sight through
// the mount table they are handed (OwnMounts.h).
// Needs root; `reason()` says why there is none otherwise. Make it on the main thread, before the
// program is started.
class MediaDrive
{
public:
    explicit MediaDrive(const QString& label = QStringLiteral("Backup"), int megabytes = 64)
        : m_label(label)
    {
        if (::geteuid() != 0) {
            m_reason = "mounting a drive image needs root";
            return;
        }
        m_outside = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        if (m_outside < 0 || ::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            m_reason = "no mount namespace of its own";
            return;
        }
        QDir().mkpath("/media");
        if (::mount("media", "/media", "tmpfs", 0, "mode=0755") != 0) {
            m_reason = "couldn't put a /media of its own in place";
            return;
        }
        m_image.emplace(label, megabytes);
        if (!m_image->failure().isEmpty()) {
            m_reason = m_image->failure();
            return;
        }
        const passwd* user = ::getpwuid(::geteuid());
        m_mountPoint = "/media/" + QString::fromLocal8Bit(user ? user->pw_name : "root") + "/" + label;
        QDir().mkpath(m_mountPoint);
        // Loop devices may be missing where tests run in a container.
        if (!DriveImage::run("mount", {"-o", "loop", m_image->path(), m_mountPoint})) {
            m_reason = "loop devices are unavailable here";
            return;
        }
        // The programs the test starts see this drive among the machine's, and no other.
        DrivesMadeHere::add(m_mountPoint);
        writeOwnMountTable();
    }

    // Back in the namespace it came from; everything mounted in its own goes with it.
    ~MediaDrive()
    {
        if (m_outside < 0)
            return;
        if (!m_mountPoint.isEmpty())
            ::umount2(QFile::encodeName(m_mountPoint).constData(), MNT_DETACH);
        ::umount2("/media", MNT_DETACH);
        ::setns(m_outside, CLONE_NEWNS);
        ::close(m_outside);
        DrivesMadeHere::remove(m_mountPoint);
        writeOwnMountTable();
    }
    MediaDrive(const MediaDrive&) = delete;
    MediaDrive& operator=(const MediaDrive&) = delete;

    bool isReady() const { return m_reason.isEmpty(); }
    const char* reason() const { return m_reason.constData(); }
    const QString& mountPoint() const { return m_mountPoint; }
    const QString& label() const { return m_label; }
    QString path(const QString& relative) const { return m_mountPoint + "/" + relative; }

private:
    QString m_label;
    std::optional<DriveImage> m_image;
    QString m_mountPoint;
    QByteArray m_reason;
    int m_outside = -1;
};
