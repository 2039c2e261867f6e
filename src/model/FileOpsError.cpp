/*
 * Turns a failure's kind and its stored strings into the one sentence the user reads. The main
 * value is first made displayable, cut to its last path component or kept whole depending on the
 * kind, and the switch then builds the sentence around it. Some kinds also work in the second
 * string, the item, and a few change their wording when it is empty.
 */
#include "model/FileOpsError.h"

#include "model/FileItem.h"
#include "platform/NativePath.h"

QString FileOpsError::message() const
{
    // These three kinds carry a drive name or a subfolder as written. Cutting "../notes" to
    // "notes" would hide why it leads outside the project.
    const bool namesAPath
        = m_kind != Kind::driveDisconnected && m_kind != Kind::driveLost && m_kind != Kind::outsideProject;
    const QString name = namesAPath ? displayText(lastPathComponent(m_value)) : displayText(m_value);
    switch (m_kind) {
    case Kind::conflict:
        return name + QStringLiteral(" already exists there.");
    case Kind::missing:
        return name + QStringLiteral(" is no longer where it was.");
    case Kind::verificationFailed:
        return QStringLiteral("The copy of ") + name
            + QStringLiteral(" didn't match the original, so nothing was moved.");
    case Kind::undoBlocked:
        return QStringLiteral("Couldn't undo: something new is already at ") + name
            + QStringLiteral("'s old spot.");
    case Kind::sourceChanged:
        // The item is shown uncut, so a relative path such as "raw/a.mov" keeps its folder.
        // Without one, the last component of the value stands in.
        return (m_item.isEmpty() ? name : displayText(m_item))
            + QStringLiteral(" changed during offload. Remaining originals were kept on this computer.");
    case Kind::invalidDestination:
        return QStringLiteral("Choose a destination outside the source project.");
    case Kind::driveDisconnected:
        // An item is present when an undo failed and absent when filing did, which decides the
        // wording.
        if (!m_item.isEmpty()) {
            return name + QStringLiteral(" isn't connected. Plug it in to put back ")
                + displayText(lastPathComponent(m_item)) + u'.';
        }
        return name + QStringLiteral(" isn't connected. Plug it in to file into this project.");
    case Kind::driveLost:
        return name + QStringLiteral(" was disconnected while copying ")
            + displayText(lastPathComponent(m_item)) + u'.';
    case Kind::copyChanged:
        return name + QStringLiteral(" changed on the drive since it was offloaded, so it wasn't put back.");
    case Kind::outsideProject:
        return QStringLiteral("The subfolder ") + name
            + QStringLiteral(" leads outside the project folder, so nothing was filed there.");
    case Kind::replaced:
        return name + QStringLiteral(" was swapped for another item since it was listed, so nothing was moved.");
    case Kind::stillBeingWritten:
        return name + QStringLiteral(" is still being written. Try again once it’s finished.");
    case Kind::notACopy:
        return name + QStringLiteral(" was kept: ") + displayText(lastPathComponent(m_item))
            + QStringLiteral(" is no longer beside it with the same contents.");
    }
    // Reached only if the kind is none of the enumerators, since each one returns above.
    return {};
}
