#pragma once

#include <QPair>
#include <QSet>

#include <sys/types.h>

// A file by what it is rather than by a name: its device and inode.
using FileIdentity = QPair<quint64, quint64>;

// The files among `files` that some process holds open for writing: it has a descriptor of the
// file opened write-only or read-write, as /proc shows. A process that can't be inspected (another
// user's, or gone meanwhile) counts as holding nothing. One pass over every process, however many
// files are asked about. Blocking.
QSet<FileIdentity> filesOpenForWriting(const QSet<FileIdentity>& files);
