#pragma once

#include "model/FileItem.h"

#include <QHash>

#include <optional>

// Helpers the scan's stages share. Dates are compared in milliseconds since the epoch.
namespace SourceScanner {

struct DateSpan
{
    qint64 earliest = 0;
    qint64 latest = 0;
};

// The span of the members' added dates (FileItem::dateRange without building the member list);
// none when no member has a date.
std::optional<DateSpan> dateSpan(const FileItem& card);

// What a stage decided: runs of cards that become one card, standing where the first of them stood.
class Joins
{
public:
    explicit Joins(qsizetype count)
        : m_consumed(count, false)
    { }

    // `card` replaces the card at `indices.first()`; the others leave the list.
    void join(const QList<qsizetype>& indices, FileItem card);
    QList<FileItem> apply(const QList<FileItem>& items) const;

private:
    QList<bool> m_consumed;
    QHash<qsizetype, FileItem> m_replacements;
};

// The extension of a file name: what follows its last full stop, empty when there is none.
QStringView pathExtension(QStringView name);
// The name without its extension and that full stop.
QStringView deletingPathExtension(QStringView name);

QStringView nameOf(const QString& path);

// QString::toLower, without its table lookups for the usual all-ASCII text.
QString lowercased(QStringView text);

} // namespace SourceScanner
