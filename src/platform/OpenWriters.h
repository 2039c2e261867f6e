#pragma once

#include <QPair>
#include <QSet>
#include <QString>

#include <sys/types.h>

// A file by what it is rather than by a name: its device and inode. (app/'s FileIdentity, which
// also tells a reused inode apart, is another type.)
using DeviceInode = QPair<quint64, quint64>;

// The files among `files` that some process holds open for writing: it has a descriptor of the
// file opened write-only or read-write, as /proc shows. A process that can't be inspected (another
// user's, or gone meanwhile) counts as holding nothing. One pass over every process, however many
// files are asked about. Blocking.
QSet<DeviceInode> filesOpenForWriting(const QSet<DeviceInode>& files);

// Whether some process holds the regular file `file`, at `path`, open for writing. Asked of the
// kernel where it answers, at a cost that doesn't grow with the processes running: it refuses a
// read lease on a file open for writing anywhere, by any user. Where it grants none (a file of
// another owner, a file system without leases, another file at `path` now), as
// filesOpenForWriting. Blocking.
bool isOpenForWriting(const QString& path, const DeviceInode& file);
