#pragma once

#include "DriveImage.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

// A small ext4 file system loop-mounted at a folder of its own, for tests that fill it to the last
// block. Needs root; `reason()` says why there is none otherwise.
class FullDisk
{
public:
    explicit FullDisk(int megabytes = 4)
    {
        if (::geteuid() != 0) {
            m_reason = "loop-mounting a disk image needs root";
            return;
        }
        m_image.emplace(QStringLiteral("Home"), megabytes);
        if (!m_image->failure().isEmpty()) {
            m_reason = m_image->failure();
            return;
        }
        m_folder = m_image->folder() + "/disk";
        QDir().mkpath(m_folder);
        if (!DriveImage::run("mount", {"-o", "loop", m_image->path(), m_folder})) {
            m_reason = "couldn't loop-mount the image here";
            return;
        }
        m_mounted = true;
    }

    ~FullDisk()
    {
        if (m_mounted)
            DriveImage::run("umount", {"-l", m_folder});
    }

    bool isReady() const { return m_reason.isEmpty(); }
    const char* reason() const { return m_reason.constData(); }
    // The file system's root.
    const QString& folder() const { return m_folder; }

    // Takes every block that is left, root's reserve included, with one file. Smaller and smaller
    // writes follow the large ones, since the file system makes room for each size it is asked
    // for apart; true when the last of them found no room.
    bool fill()
    {
        const int descriptor = ::open(
            QFile::encodeName(filler()).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (descriptor < 0)
            return false;
        bool full = false;
        for (int round = 0; round < 2; ++round) {
            for (const qsizetype size : {1 << 20, 1 << 16, 1 << 12, 1 << 10, 1}) {
                const QByteArray chunk(size, 'f');
                while (::write(descriptor, chunk.constData(), size_t(size)) > 0) { }
                full = errno == ENOSPC;
            }
            ::fsync(descriptor);
        }
        ::close(descriptor);
        return full;
    }

    // Room again for what the tests write.
    void makeRoom() { QFile::remove(filler()); }

private:
    QString filler() const { return m_folder + "/filler"; }

    std::optional<DriveImage> m_image;
    QString m_folder;
    QByteArray m_reason;
    bool m_mounted = false;
};

#define REQUIRE_FULL_DISK(disk)                                                                              \
    if (!(disk).isReady())                                                                                   \
    GTEST_SKIP() << (disk).reason()
