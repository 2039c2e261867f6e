/*
 * Checks whether a folder may serve as a project's folder or as a folder to sort, and returns the
 * first rule it breaks. Both checks start with the path's form and the whole disk, then compare
 * the folder with the known places and, for a project, with the sorted folders. Both sides of a
 * comparison go through the same cleaning and resolving, so a link can't make equal folders look
 * different when a resolver is given.
 */
#include "model/FolderRules.h"

#include "model/AppState.h"
#include "platform/Mounts.h"
#include "platform/NativePath.h"

#include <QDir>

namespace {

bool hasDotPiece(const QString& path)
{
    // Pieces are compared whole, so "/a/.git" and "/a/..b" pass while "/a/../b" doesn't.
    const QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    return pieces.contains(QStringLiteral(".")) || pieces.contains(QStringLiteral(".."));
}

std::optional<FolderBreach> formBreach(const QString& path)
{
    // An empty path ends here too.
    if (!path.startsWith(u'/'))
        return FolderBreach {FolderBreach::Kind::notAbsolute};
    if (hasDotPiece(path))
        return FolderBreach {FolderBreach::Kind::notClean};
    return std::nullopt;
}

// The folder as compared: clean, then resolved when the caller can.
QString compared(const QString& path, const ResolveFolder& resolve)
{
    const QString clean = cleanPath(path);
    return resolve ? resolve(clean) : clean;
}

// What no folder may be: relative, unclean or the whole disk. `folder` receives it as compared.
std::optional<FolderBreach> anyFolderBreach(
    const QString& path, const ResolveFolder& resolve, QString& folder)
{
    // The form is judged on the path as given, before cleaning can take a ".." out of it.
    if (const auto breach = formBreach(path))
        return breach;
    // The disk's root is looked for after resolving, so a link that leads to "/" is refused as
    // well.
    folder = compared(path, resolve);
    if (folder == QLatin1StringView("/"))
        return FolderBreach {FolderBreach::Kind::root};
    return std::nullopt;
}

bool holds(const QString& outer, const QString& inner)
{
    return inner != outer && isPathWithin(inner, outer);
}

} // namespace

FolderPlaces FolderPlaces::current()
{
    return {cleanPath(QDir::homePath()), cleanPath(QDir(homeFolder()).absolutePath())};
}

std::optional<FolderBreach> projectFolderBreach(const QString& path, const QStringList& sortedFolders,
    const FolderPlaces& places, const ResolveFolder& resolve)
{
    using Kind = FolderBreach::Kind;
    QString folder;
    if (const auto breach = anyFolderBreach(path, resolve, folder))
        return breach;
    if (!places.userHome.isEmpty() && folder == compared(places.userHome, resolve))
        return FolderBreach {Kind::userHome};
    for (qsizetype index = 0; index < sortedFolders.size(); ++index) {
        // A malformed entry can't be compared and is passed over. The index still counts it, so a
        // breach points into the caller's own list.
        if (formBreach(sortedFolders[index]))
            continue;
        const QString sorted = compared(sortedFolders[index], resolve);
        // With "/data/in" sorted, "/data/in" gives sorted, "/data/in/x" gives insideSorted and
        // "/data" gives holdsSorted.
        if (folder == sorted)
            return FolderBreach {Kind::sorted, index};
        if (holds(sorted, folder))
            return FolderBreach {Kind::insideSorted, index};
        if (holds(folder, sorted))
            return FolderBreach {Kind::holdsSorted, index};
    }
    if (!places.ownHome.isEmpty()) {
        const QString own = compared(places.ownHome, resolve);
        // Tested both ways, as a project around these files is refused too. The check for a folder
        // to sort tests only the first way, which lets the home folder be sorted.
        if (isPathWithin(folder, own) || isPathWithin(own, folder))
            return FolderBreach {Kind::ownFiles};
    }
    return std::nullopt;
}

std::optional<FolderBreach> sourceFolderBreach(
    const QString& path, const FolderPlaces& places, const ResolveFolder& resolve)
{
    QString folder;
    if (const auto breach = anyFolderBreach(path, resolve, folder))
        return breach;
    if (!places.ownHome.isEmpty() && isPathWithin(folder, compared(places.ownHome, resolve)))
        return FolderBreach {FolderBreach::Kind::ownFiles};
    return std::nullopt;
}

bool staysInsideProject(const QString& subfolder)
{
    // Judged as text: "a/../b" is refused although it would end up inside, and an empty subfolder
    // passes.
    return !subfolder.startsWith(u'/')
        && !subfolder.split(u'/', Qt::SkipEmptyParts).contains(QStringLiteral(".."));
}
