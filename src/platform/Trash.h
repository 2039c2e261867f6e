#pragma once

#include <QString>

// The freedesktop Trash. Items on the volume of the user's data folder go to
// $XDG_DATA_HOME/Trash; items on other volumes go to that volume's own Trash ($topdir/.Trash/$uid
// when an administrator made a shared one, else $topdir/.Trash-$uid), so trashing is always a
// rename. Missing Trash folders are created; nothing in a Trash is ever replaced.

// Moves the item into the Trash under a name not yet taken there (its .trashinfo is written first)
// and returns the item's absolute path in the Trash. Throws SystemError.
QString moveItemToTrash(const QString& path);

// Called once a trashed item has been put back: removes its .trashinfo, so the Trash no longer
// lists it. Does nothing for a path that isn't an item of a Trash.
void forgetTrashedItem(const QString& trashPath);

// Where the Trash keeps what it knows about a trashed item.
QString trashInfoPath(const QString& trashPath);

// $XDG_DATA_HOME/Trash (by default ~/.local/share/Trash).
QString homeTrashFolder();
