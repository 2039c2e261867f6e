#pragma once

#include "engine/DeckIndex.h"

#include <QList>

class CardListModel;
class QAbstractListModel;
class TriageModel;

// The deck and queue of a sorting model: the cards front first with their index (DeckIndex), and
// the list model views show of them, edited together so that a card taken off, put on or moved is
// told to views as it happens, without comparing whole lists.
class DeckQueue
{
public:
    explicit DeckQueue(TriageModel& model);

    const DeckIndex& index() const { return m_index; }
    const QList<FileItem>& cards() const { return m_index.cards(); }
    CardListModel* listModel() const { return m_cards; }

    // Lookups, from the index.
    std::optional<qsizetype> indexOf(const QString& cardURL) const { return m_index.indexOf(cardURL); }
    std::optional<qsizetype> indexHolding(const QString& fileURL) const { return m_index.indexHolding(fileURL); }
    int fileCount() const { return m_index.fileCount(); }
    bool hasCopiesOf(const QString& path) const { return m_index.hasCopiesOf(path); }
    QSet<QString> copiesOf(const QString& path) const { return m_index.copiesOf(path); }
    std::optional<qint64> newestAddedDate() const { return m_index.newestAddedDate(); }

    // Edits. `reset` hands views the whole deck; the others only what changed.
    void reset(const QList<FileItem>& cards);
    void removeAt(qsizetype index);
    void insert(qsizetype index, const QList<FileItem>& cards);
    void move(qsizetype from, qsizetype to);
    // A role of every card changed (suggestions, the selection, cards being checked).
    void refreshRoles(const QList<int>& roles);

private:
    DeckIndex m_index;
    CardListModel* m_cards; // owned by the model, as its child
};
