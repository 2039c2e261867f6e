/*
 * Reads offload phases and policies from plain numbers and names, words lists of names for
 * messages and adds up the disk space a folder takes. An unknown number or name gives nullopt,
 * which callers must handle.
 */
#include "offload/OffloadRecords.h"

#include "offload/FolderWalk.h"
#include "platform/FileSystem.h"

#include <QSet>

#include <utility>

std::optional<OffloadProgress::Phase> OffloadProgress::phaseFromValue(int value)
{
    // The range test relies on preparing and done staying the lowest and highest values, without
    // gaps between.
    if (value < int(Phase::preparing) || value > int(Phase::done))
        return std::nullopt;
    return Phase(value);
}

QString originalsPolicyName(OriginalsPolicy policy)
{
    return policy == OriginalsPolicy::trash ? QStringLiteral("trash") : QStringLiteral("remove");
}

std::optional<OriginalsPolicy> originalsPolicyFromName(const QString& name)
{
    for (const OriginalsPolicy policy : allOriginalsPolicies) {
        if (originalsPolicyName(policy) == name)
            return policy;
    }
    return std::nullopt;
}

QString listedNames(const QStringList& names)
{
    constexpr qsizetype shown = 5;
    QString list = QStringList(names.mid(0, shown)).join(QStringLiteral(", "));
    if (names.size() > shown)
        list += QStringLiteral(" and %1 more").arg(names.size() - shown);
    return list;
}

qint64 folderAllocatedSize(const QString& folder)
{
    const std::optional<struct stat> top = itemAttributes(folder);
    if (!top || !S_ISDIR(top->st_mode))
        return 0;
    qint64 total = 0;
    QSet<std::pair<quint64, quint64>> counted;
    walkFolder(
        folder,
        [&](const QString&, const struct stat& item) {
            // Another file system mounted inside takes no space on this one.
            if (item.st_dev != top->st_dev)
                return false;
            // A file with 4096 allocated bytes and two names in the folder adds 4096 once, at the
            // first name met.
            if (item.st_nlink > 1 && !S_ISDIR(item.st_mode)) {
                const std::pair<quint64, quint64> key {quint64(item.st_dev), quint64(item.st_ino)};
                if (counted.contains(key))
                    return false;
                counted.insert(key);
            }
            // st_blocks counts units of 512 bytes whatever the file system's own block size: 8
            // blocks are 4096 bytes.
            total += qint64(item.st_blocks) * 512;
            return true;
        },
        true);
    return total;
}
