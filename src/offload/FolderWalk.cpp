/*
 * Walks a folder tree by recursion, passing the starting folder down unchanged and growing only
 * the relative path, so that the visitor gets paths relative to the start at any depth while each
 * file system call gets the whole path.
 */
#include "offload/FolderWalk.h"

#include "platform/Failure.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <cerrno>

namespace {

void walkBelow(const QString& folder, const QString& relative, const FolderVisitor& visit, bool skipUnreadable)
{
    const QString here = relative.isEmpty() ? folder : folder + u'/' + relative;
    QList<QByteArray> names;
    try {
        names = folderEntryNames(nativePath(here));
    } catch (const SystemError&) {
        // Only the listing is inside the try, so a SystemError thrown by the visitor still ends
        // the walk, even when unreadable folders are passed over.
        if (skipUnreadable)
            return;
        throw;
    }
    for (const QByteArray& name : std::as_const(names)) {
        const QString entry = relative.isEmpty() ? pathFromNative(name) : relative + u'/' + pathFromNative(name);
        const std::optional<struct stat> attributes = itemAttributes(folder + u'/' + entry);
        if (!attributes) {
            if (skipUnreadable)
                continue;
            throw SystemError::fromErrno(
                QStringLiteral("read the attributes of %1").arg(displayText(pathFromNative(name))), errno);
        }
        if (visit(entry, *attributes) && S_ISDIR(attributes->st_mode))
            walkBelow(folder, entry, visit, skipUnreadable);
    }
}

} // namespace

void walkFolder(const QString& folder, const FolderVisitor& visit, bool skipUnreadable)
{
    walkBelow(cleanPath(folder), {}, visit, skipUnreadable);
}
