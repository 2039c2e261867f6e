#pragma once

#include <QString>

#include <functional>

// The freedesktop Trash. Items on the volume of the user's data folder go to
// $XDG_DATA_HOME/Trash; items on other volumes go to that volume's own Trash ($topdir/.Trash/$uid
// when an administrator made a shared one, else $topdir/.Trash-$uid), so trashing is always a
// rename. Missing Trash folders are created; nothing in a Trash is ever replaced.

// Moves the item into the Trash under a name not yet taken there (its .trashinfo is written first)
// and returns the item's absolute path in the Trash. Throws SystemError. `preferredPlace` (from
// trashPlace) is tried first; `beforeRenaming` is called with the place just before the item is
// renamed into it, and what it throws stops the move with nothing left in the Trash.
QString moveItemToTrash(const QString& path, const QString& preferredPlace = {},
    const std::function<void(const QString& place)>& beforeRenaming = {});

// Where moveItemToTrash would put the item now: the first name free in its Trash. Creates the
// Trash's folders when missing, and writes nothing else. Throws SystemError.
QString trashPlace(const QString& path);

// Called once a trashed item has been put back: removes its .trashinfo, so the Trash no longer
// lists it. Does nothing for a path that isn't an item of a Trash.
void forgetTrashedItem(const QString& trashPath);

// Removes the .trashinfo that claimed `trashPath` when no item lies there (the move into the Trash
// never happened).
void forgetUnusedTrashPlace(const QString& trashPath);

// Where the Trash keeps what it knows about a trashed item.
QString trashInfoPath(const QString& trashPath);

// $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash).
QString homeTrashFolder();
