#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

// Folder grants kept across launches. Folders are always reached by their plain paths here, so both
// maps stay empty; the object exists for callers that ask for it. Main thread only.
class FolderAccess {
public:
    static FolderAccess& shared();

    QMap<QString, QString> active; // key to folder path
    QMap<QString, QByteArray> bookmarks; // key to stored grant

private:
    FolderAccess() = default;
};
