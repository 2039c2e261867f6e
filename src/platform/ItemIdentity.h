#pragma once

#include <QtGlobal>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

// What makes an item the one it is, whatever its name: its type, where its data lives and, where
// the file system keeps it, when it came to be. An item swapped for another of the same name (a
// folder, a link, another file, even one given the inode number the first one freed) has another
// identity; a rename within one file system keeps it.
struct ItemIdentity
{
    mode_t type = 0; // the S_IFMT bits: S_IFREG, S_IFDIR, S_IFLNK, …
    dev_t device = 0;
    ino_t inode = 0;
    qint64 birth = 0; // nanoseconds since 1970; 0 where the file system doesn't say

    // A birth time counts when both sides know it.
    friend bool operator==(const ItemIdentity& a, const ItemIdentity& b)
    {
        return a.type == b.type && a.device == b.device && a.inode == b.inode
            && (a.birth == 0 || b.birth == 0 || a.birth == b.birth);
    }
};

inline ItemIdentity identityOf(const struct statx& info)
{
    const qint64 birth = (info.stx_mask & STATX_BTIME)
        ? qint64(info.stx_btime.tv_sec) * 1'000'000'000 + info.stx_btime.tv_nsec
        : 0;
    return {mode_t(info.stx_mode & S_IFMT), makedev(info.stx_dev_major, info.stx_dev_minor), ino_t(info.stx_ino),
        birth};
}

// The identity of the item `name` in the folder `folder` (AT_FDCWD: `name` is a path), a final link
// not followed; with an empty name and AT_EMPTY_PATH in `flags`, of the open descriptor `folder`.
inline bool readIdentity(int folder, const char* name, ItemIdentity& identity, int flags = AT_SYMLINK_NOFOLLOW)
{
    struct statx info = {};
    if (::statx(folder, name, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0)
        return false;
    identity = identityOf(info);
    return true;
}
