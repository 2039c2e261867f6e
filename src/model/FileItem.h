#pragma once

#include "model/FileKind.h"
#include "platform/ItemIdentity.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <utility>

// One card of the deck: a single file or folder, a group of related files that travel together
// (the head's own fields, the other members in `companions`), or a batch of files that arrived
// together (`isBatch`; the first member's fields, every member in `companions`).
//
// Paths throughout the program are absolute local paths; the moves log writes them as file URLs.
struct FileItem
{
    QString url;
    FileKind kind = FileKind::other;
    bool isDirectory = false;
    std::optional<qint64> size;
    std::optional<QDateTime> addedDate;
    std::optional<QString> originDomain;
    std::optional<QString> duplicateOf;
    QList<FileItem> companions;
    bool isBatch = false;
    // The item the scan found under `url`, so that one swapped in since is never moved in its place.
    std::optional<ItemIdentity> identity = {};

    // Written out: a defaulted comparison is deleted, as the type is incomplete where it would
    // compare `companions`.
    friend bool operator==(const FileItem& a, const FileItem& b);

    const QString& id() const { return url; }
    QString name() const; // the last path component, bytes kept: for finding the file
    QString displayName() const; // the same as the user reads it

    QList<FileItem> members() const;
    // The number of members, and each member in turn, without copying them: a batch holds tens of
    // thousands. A group's head is visited as the card itself, companions and all.
    qsizetype memberCount() const;
    QList<FileItem> firstMembers(qsizetype count) const; // members() cut short after `count`
    template<typename Visit> void forEachMember(Visit&& visit) const
    {
        if (isBatch) {
            for (const FileItem& companion : companions)
                companion.forEachMember(visit);
            return;
        }
        visit(*this);
        for (const FileItem& companion : companions)
            visit(companion);
    }
    QString title() const; // shown text: the display name, "name + 2" or "5 files"
    QStringList rankedDomains() const;
    std::optional<std::pair<QDateTime, QDateTime>> dateRange() const;
    std::optional<qint64> totalSize() const;
    std::optional<FileItem> keeping(const QSet<QString>& urls) const;
    // Whether any of the card's files has its URL in `urls`.
    bool hasMemberIn(const QSet<QString>& urls) const;

    static std::optional<FileItem> group(const QList<FileItem>& items);
    static std::optional<FileItem> batch(const QList<FileItem>& items);
};

size_t qHash(const FileItem& item, size_t seed = 0) noexcept;

// The last path component of a path (the whole path when it has no slash).
QString lastPathComponent(const QString& path);
