#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where a project's folder and a folder to sort may be: one rule for the project editor, the first
// run, folder drops, offloads and the state file. Files are filed into a project's folder, so it
// may not be the whole disk, a home folder, a folder sorted or one inside or around it (a folder
// inside a sorted one shows there as a card, where one Delete trashes it with everything filed in
// it). The rule is about the path itself: a project on a drive that is not plugged in keeps it.

// The folders nothing may be filed into, clean and absolute.
struct FolderPlaces
{
    QString userHome;
    QString ownHome; // Varnholt's own files

    // From the environment, as text: nothing is read from the disk.
    static FolderPlaces current();
};

struct FolderBreach
{
    enum class Kind {
        notAbsolute, // empty or relative: it would be taken from the working folder
        notClean, // a "." or ".." in it
        root,
        userHome,
        ownFiles, // Varnholt's own folder, inside it or (for a project) around it
        sorted, // a folder to sort
        insideSorted,
        holdsSorted,
    };
    Kind kind;
    qsizetype sorted = -1; // which of the sorted folders, for the last three

    friend bool operator==(const FolderBreach&, const FolderBreach&) = default;
};

// Turns a clean absolute path into the one compared, with links resolved where the caller may read
// the disk; the state reader compares the text as stored.
using ResolveFolder = std::function<QString(const QString&)>;

// The first rule the folder breaks as a project's folder, the sorted folders given in order.
std::optional<FolderBreach> projectFolderBreach(const QString& path, const QStringList& sortedFolders,
    const FolderPlaces& places, const ResolveFolder& resolve = {});
// The same for a folder to sort: it must be absolute and clean, not "/", and not Varnholt's own.
// The home folder, and anything inside it, may be sorted.
std::optional<FolderBreach> sourceFolderBreach(
    const QString& path, const FolderPlaces& places, const ResolveFolder& resolve = {});

// Whether a subfolder's folder (relative to its project) stays inside the project.
bool staysInsideProject(const QString& subfolder);
