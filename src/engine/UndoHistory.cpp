/*
 * Replaces or extends the list of entries, reporting whether it has grown longer.
 */
#include "engine/UndoHistory.h"

bool UndoHistory::set(const QList<HistoryEntry>& entries)
{
    const bool grew = entries.size() > m_entries.size();
    m_entries = entries;
    return grew;
}

bool UndoHistory::push(const HistoryEntry& entry)
{
    m_entries.append(entry);
    return true;
}
