/*
 * Gathers a card's date span, splits file names and replaces runs of cards with joined ones. A
 * span starts empty and widens over the members' dates, so undated members leave it as it was. A
 * stage records its decisions in Joins by index into the unchanged list, and apply then builds the
 * new list in the same order.
 */
#include "engine/ScanSupport.h"

#include <algorithm>

namespace SourceScanner {

namespace {

void widen(std::optional<DateSpan>& span, const std::optional<QDateTime>& date)
{
    if (!date)
        return;
    const qint64 msecs = date->toMSecsSinceEpoch();
    if (!span)
        span = DateSpan {msecs, msecs};
    else
        *span = DateSpan {std::min(span->earliest, msecs), std::max(span->latest, msecs)};
}

void widen(std::optional<DateSpan>& span, const FileItem& card)
{
    // A batch's companions may have companions of their own, so they are widened recursively; the
    // batch's own date is not read.
    if (card.isBatch) {
        for (const FileItem& companion : card.companions)
            widen(span, companion);
        return;
    }
    widen(span, card.addedDate);
    for (const FileItem& companion : card.companions)
        widen(span, companion.addedDate);
}

} // namespace

std::optional<DateSpan> dateSpan(const FileItem& card)
{
    std::optional<DateSpan> span;
    widen(span, card);
    return span;
}

namespace {

// A name ending in a full stop has no extension.
qsizetype extensionDot(QStringView name)
{
    // A name without a full stop gives -1, as does an empty one. A leading full stop counts:
    // ".env" has the extension "env" and an empty stem.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot == name.size() - 1 ? -1 : dot;
}

} // namespace

QStringView pathExtension(QStringView name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QStringView() : name.mid(dot + 1);
}

QStringView deletingPathExtension(QStringView name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

void Joins::join(const QList<qsizetype>& indices, FileItem card)
{
    // `indices` must not be empty.
    m_replacements.insert(indices.first(), std::move(card));
    for (qsizetype index = 1; index < indices.size(); ++index)
        m_consumed[indices[index]] = true;
}

QList<FileItem> Joins::apply(const QList<FileItem>& items) const
{
    if (m_replacements.isEmpty())
        return items;
    QList<FileItem> result;
    result.reserve(items.size());
    for (qsizetype index = 0; index < items.size(); ++index) {
        if (m_consumed[index])
            continue;
        const auto found = m_replacements.constFind(index);
        result.append(found == m_replacements.constEnd() ? items[index] : *found);
    }
    return result;
}

QStringView nameOf(const QString& path)
{
    return QStringView(path).mid(path.lastIndexOf(u'/') + 1);
}

QString lowercased(QStringView text)
{
    QString result(text.size(), Qt::Uninitialized);
    QChar* out = result.data();
    for (const QChar c : text) {
        // One non-ASCII character discards the partial result and hands the whole text to Qt.
        if (c.unicode() >= 0x80)
            return text.toString().toLower();
        *out++ = c >= u'A' && c <= u'Z' ? QChar(c.unicode() + 32) : c;
    }
    return result;
}

} // namespace SourceScanner
