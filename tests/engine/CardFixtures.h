#pragma once

#include "TestSupport.h"
#include "model/FileItem.h"
#include "model/FileKind.h"

#include <QDateTime>
#include <QStringList>

#include <optional>
#include <ostream>

// Cards made in memory for the scan's stages, and a short text form of a list of cards:
// "a.pdf" a single card, "a.png{a.pdf}" a group, "[a.pdf; b.pdf]" a batch, "a (1).pdf=>a.pdf" a
// marked duplicate.
// Times in seconds, for cards dated apart.
constexpr qint64 minute = 60;

namespace cardFixtures {

inline const QDateTime& baseTime()
{
    static const QDateTime time = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
    return time;
}

struct CardSpec
{
    QString name;
    std::optional<qint64> seconds; // added this many seconds after the base time; none: undated
    std::optional<QString> domain = std::nullopt;
    bool isDirectory = false;
};

inline FileItem card(const CardSpec& spec)
{
    FileItem item;
    item.url = QStringLiteral("/home/me/Downloads/") + spec.name;
    item.isDirectory = spec.isDirectory;
    item.kind = fileKind::classify(item.url, spec.isDirectory);
    if (!spec.isDirectory)
        item.size = 100;
    if (spec.seconds)
        item.addedDate = baseTime().addSecs(*spec.seconds);
    item.originDomain = spec.domain;
    return item;
}

inline QList<FileItem> cards(const QList<CardSpec>& specs)
{
    QList<FileItem> items;
    for (const CardSpec& spec : specs)
        items.append(card(spec));
    return items;
}

inline QString describe(const FileItem& item)
{
    if (item.isBatch) {
        QStringList parts;
        for (const FileItem& companion : item.companions)
            parts.append(describe(companion));
        return u'[' + parts.join(QStringLiteral("; ")) + u']';
    }
    QString text = item.name();
    if (!item.companions.isEmpty()) {
        QStringList names;
        for (const FileItem& companion : item.companions)
            names.append(companion.name());
        text += u'{' + names.join(u',') + u'}';
    }
    if (item.duplicateOf)
        text += QStringLiteral("=>") + lastPathComponent(*item.duplicateOf);
    return text;
}

inline QStringList describe(const QList<FileItem>& items)
{
    QStringList result;
    for (const FileItem& item : items)
        result.append(describe(item));
    return result;
}

} // namespace cardFixtures
