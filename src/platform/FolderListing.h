#pragma once

#include "platform/ItemIdentity.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// One entry of a shallow folder listing, with what one statx call told about it.
struct FolderEntry
{
    QString path; // absolute
    qsizetype nameStart = 0;
    bool hasStatus = false; // false when the entry's status couldn't be read
    bool isDirectory = false; // the entry itself: a symbolic link to a folder is no folder
    bool isRegularFile = false;
    qint64 size = 0;
    ItemIdentity identity; // when hasStatus
    // When the entry arrived in the folder: its status-change time, which a download, copy or
    // move into the folder sets, else its birth time.
    std::optional<QDateTime> arrivalDate;
    std::optional<QString> originHost; // see downloadOrigin::host

    QStringView name() const { return QStringView(path).mid(nameStart); }

    friend bool operator==(const FolderEntry&, const FolderEntry&) = default;
};

// Lists `folder` without descending, leaving out hidden names, in the order the file system
// gives. An entry that vanishes while it is listed is left out. The names of the program's own
// partial copies (hidden too) go to `partialCopies` when it is given. With a `limit`, stops after
// that many entries. Throws SystemError when the folder cannot be listed.
QList<FolderEntry> listFolder(
    const QString& folder, QList<QByteArray>* partialCopies = nullptr, qsizetype limit = -1);

// The entry of `folder` named by the bytes `name`, as listFolder gives it; none when it is gone,
// hidden or no entry's name.
std::optional<FolderEntry> readFolderEntry(const QString& folder, QByteArrayView name);
// The path listFolder gives the entry of `folder` named by the bytes `name`.
QString folderEntryPath(const QString& folder, QByteArrayView name);
