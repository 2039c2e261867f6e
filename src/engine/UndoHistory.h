#pragma once

#include "engine/TriageRecords.h"

#include <QList>

// The undo history of a sorting model: one entry per action (a filing's card, a trash, a skip, a
// clash answer), newest last. Undo takes entries back from the end; the sitting's receipt reads it.
class UndoHistory
{
public:
    const QList<HistoryEntry>& entries() const { return m_entries; }
    // Each says whether the history grew: a new action was recorded.
    bool set(const QList<HistoryEntry>& entries);
    bool push(const HistoryEntry& entry); // in place: an action costs the same however long the history

private:
    QList<HistoryEntry> m_entries;
};
