#include "platform/OpenWriters.h"

#include "platform/NativePath.h"

#include <QByteArray>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace openWriters {

// What /proc/<pid>/fdinfo/<fd> says of a descriptor: its open flags, and the inode of what it has
// open where the kernel tells it. None when the process or the descriptor is gone.
struct DescriptorInfo
{
    long flags = 0;
    std::optional<quint64> inode;
};

std::optional<DescriptorInfo> descriptorInfo(int fdinfo, const char* descriptor)
{
    const int file = ::openat(fdinfo, descriptor, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (file < 0)
        return std::nullopt;
    char text[512];
    ssize_t length;
    do {
        length = ::read(file, text, sizeof text - 1);
    } while (length < 0 && errno == EINTR);
    ::close(file);
    if (length <= 0)
        return std::nullopt;
    text[length] = '\0';
    const char* flags = std::strstr(text, "flags:");
    if (!flags)
        return std::nullopt;
    DescriptorInfo info;
    char* end = nullptr;
    info.flags = std::strtol(flags + 6, &end, 8);
    if (end == flags + 6)
        return std::nullopt;
    if (const char* inode = std::strstr(text, "\nino:")) {
        const unsigned long long value = std::strtoull(inode + 5, &end, 10);
        if (end != inode + 5)
            info.inode = value;
    }
    return info;
}

// Only a descriptor open for writing whose inode is one of ours is looked at closer: asking a file
// system for attributes can wait on a network share, asking /proc for text never does.
void scanProcess(int proc, const char* pid, const QSet<DeviceInode>& files, const QSet<quint64>& inodes,
    QSet<DeviceInode>& writing)
{
    const int fdinfo
        = ::openat(proc, (QByteArray(pid) + "/fdinfo").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdinfo < 0)
        return;
    DIR* listing = ::fdopendir(fdinfo);
    if (!listing) {
        ::close(fdinfo);
        return;
    }
    int fds = -1;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const std::optional<DescriptorInfo> info = descriptorInfo(fdinfo, entry->d_name);
        if (!info || (info->flags & O_ACCMODE) == O_RDONLY || (info->inode && !inodes.contains(*info->inode)))
            continue;
        if (fds < 0)
            fds = ::openat(proc, (QByteArray(pid) + "/fd").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fds < 0)
            break;
        // The descriptor's link is followed to the file it has open, wherever that is now.
        struct stat opened
        {
        };
        if (::fstatat(fds, entry->d_name, &opened, 0) == 0 && S_ISREG(opened.st_mode)) {
            const DeviceInode identity {quint64(opened.st_dev), quint64(opened.st_ino)};
            if (files.contains(identity))
                writing.insert(identity);
        }
    }
    if (fds >= 0)
        ::close(fds);
    ::closedir(listing);
}

// What a read lease on the open file says: whether the file is open for writing anywhere; none
// when no lease can be had here.
std::optional<bool> leaseSays(int descriptor)
{
    // The lease is let go at once. A writer opening the file meanwhile would have the kernel signal
    // the lease's holder, with SIGIO unless told otherwise, and SIGIO ends a program that doesn't
    // handle it: SIGURG is ignored unless handled, and nothing here handles it.
    if (::fcntl(descriptor, F_SETSIG, SIGURG) != 0)
        return std::nullopt;
    if (::fcntl(descriptor, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return false;
    }
    if (errno == EAGAIN)
        return true; // open for writing, or under another program's write lease
    return std::nullopt;
}

} // namespace openWriters

QSet<DeviceInode> filesOpenForWriting(const QSet<DeviceInode>& files)
{
    QSet<DeviceInode> writing;
    if (files.isEmpty())
        return writing;
    const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (proc < 0)
        return writing;
    QSet<quint64> inodes;
    for (const DeviceInode& file : files)
        inodes.insert(file.second);
    DIR* processes = ::fdopendir(::dup(proc));
    if (processes) {
        while (const dirent* entry = ::readdir(processes)) {
            if (entry->d_name[0] >= '1' && entry->d_name[0] <= '9')
                openWriters::scanProcess(proc, entry->d_name, files, inodes, writing);
        }
        ::closedir(processes);
    }
    ::close(proc);
    return writing;
}

bool isOpenForWriting(const QString& path, const DeviceInode& file)
{
    const int descriptor
        = ::open(nativePath(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0) {
        struct stat opened
        {
        };
        std::optional<bool> said;
        if (::fstat(descriptor, &opened) == 0 && S_ISREG(opened.st_mode)
            && DeviceInode {quint64(opened.st_dev), quint64(opened.st_ino)} == file)
            said = openWriters::leaseSays(descriptor);
        ::close(descriptor);
        if (said)
            return *said;
    } else if (errno == EWOULDBLOCK) {
        return true; // another program's write lease holds it
    }
    return filesOpenForWriting({file}).contains(file);
}
