/*
 * Applies each edit with the same arguments to the index first and the list model second, so rows
 * agree in both, and code that reacts to the model's signals finds the index already up to date.
 */
#include "engine/DeckQueue.h"

#include "engine/CardListModel.h"
#include "engine/TriageModel.h"

DeckQueue::DeckQueue(TriageModel& model)
    : m_cards(new CardListModel(model, &model))
{ }

void DeckQueue::reset(const QList<FileItem>& cards)
{
    m_index.reset(cards);
    m_cards->setItems(cards);
}

void DeckQueue::removeAt(qsizetype index)
{
    m_index.removeAt(index);
    m_cards->removeItem(index);
}

void DeckQueue::insert(qsizetype index, const QList<FileItem>& cards)
{
    m_index.insert(index, cards);
    m_cards->insertItems(index, cards);
}

void DeckQueue::move(qsizetype from, qsizetype to)
{
    m_index.move(from, to);
    m_cards->moveItem(from, to);
}

void DeckQueue::refreshRoles(const QList<int>& roles)
{
    m_cards->refreshRoles(roles);
}
