#include "model/InterruptedSave.h"

#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

QString keepAside(const QString& path, bool keepInPlace)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    for (int attempt = 1;; ++attempt) {
        const QString aside = path + QStringLiteral(".unreadable-") + stamp
            + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString());
        int error = 0;
        if (keepInPlace && ::link(nativePath(path).constData(), nativePath(aside).constData()) != 0)
            error = errno;
        // A file system without hard links takes the file away instead: the save that follows
        // writes what could be read.
        if (!keepInPlace || (error != 0 && error != EEXIST))
            error = renameWithoutReplacing(path, aside);
        if (error == 0)
            return lastPathComponent(aside);
        if (error != EEXIST)
            throw SystemError::fromErrno(QStringLiteral("keep %1 aside").arg(lastPathComponent(path)), error);
    }
}

namespace {

bool isNewer(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

} // namespace

std::optional<QString> settleInterruptedSave(
    const QString& path, qint64 largest, const std::function<bool(const QByteArray&)>& isWhole)
{
    const QString saving = path + QStringLiteral(".saving");
    const auto left = itemAttributes(saving);
    if (!left)
        return std::nullopt;
    const QString name = lastPathComponent(path);
    const QString savingName = lastPathComponent(saving);
    bool whole = false;
    try {
        whole = isWhole(readRegularFile(saving, largest));
    } catch (const Failure&) {
        // Not a regular file, or too large: not a save of ours.
    }
    const auto current = itemAttributes(path);
    // The save had written and synced every byte when it stopped: it only lacked its new name.
    if (whole && (!current || isNewer(*left, *current))
        && ::rename(nativePath(saving).constData(), nativePath(path).constData()) == 0) {
        try {
            syncFolder(parentFolder(path));
        } catch (const SystemError&) {
            // In place; only the durability of the name waits for the next sync.
        }
        return QStringLiteral("Varnholt stopped while saving %1; the save was complete and is used.")
            .arg(name);
    }
    try {
        const QString aside = keepAside(saving, false);
        return QStringLiteral(
            "Varnholt stopped while saving %1; that save wasn’t used, and %2 is kept as %3.")
            .arg(name, savingName, aside);
    } catch (const Failure& failure) {
        return QStringLiteral("Varnholt stopped while saving %1, and %2 couldn’t be kept aside: %3")
            .arg(name, savingName, failure.message());
    }
}
