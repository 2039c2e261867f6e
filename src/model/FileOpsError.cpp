#include "model/FileOpsError.h"

#include "model/FileItem.h"

QString FileOpsError::message() const
{
    const QString name = m_kind == Kind::driveDisconnected ? m_value : lastPathComponent(m_value);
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
        return name
            + QStringLiteral(" changed during offload. Remaining originals were kept on this computer.");
    case Kind::invalidDestination:
        return QStringLiteral("Choose a destination outside the source project.");
    case Kind::driveDisconnected:
        return name + QStringLiteral(" isn't connected. Plug it in to file into this project.");
    }
    return {};
}
