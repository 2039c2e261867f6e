/*
 * Keeps a list of cards and its lookup tables in step through every edit. A card's stored position
 * is its row plus a running front offset, so an edit near the front moves the offset and renumbers
 * only the cards before it. Edits renumber by the rows of the old list before they change the list
 * itself. Once two cards share a URL, an edit falls back to a full rebuild.
 */
#include "engine/DeckIndex.h"

namespace {

// Calls `visit` with each file of the card, in the order FileItem::members gives them.
template<typename Visit> void forEachFile(const FileItem& card, const Visit& visit)
{
    if (card.isBatch) {
        for (const FileItem& companion : card.companions)
            forEachFile(companion, visit);
        return;
    }
    visit(card);
    for (const FileItem& companion : card.companions)
        visit(companion);
}

} // namespace

void DeckIndex::reset(const QList<FileItem>& cards)
{
    m_cards = cards;
    rebuild();
}

void DeckIndex::rebuild()
{
    m_positions.clear();
    m_holders.clear();
    m_originals.clear();
    m_addedDates.clear();
    m_files = 0;
    m_front = 0;
    m_uniqueURLs = true;
    m_positions.reserve(m_cards.size());
    for (qsizetype index = m_cards.size() - 1; index >= 0; --index) // the first of a URL wins
        add(m_cards[index], index);
}

void DeckIndex::add(const FileItem& card, qint64 position)
{
    if (m_positions.contains(card.url))
        m_uniqueURLs = false;
    // Insert replaces an entry already there, which is why `rebuild` walks backward: the card
    // nearest the front is written last.
    m_positions.insert(card.url, position);
    forEachFile(card, [&](const FileItem& file) {
        m_holders.insert(file.url, card.url);
        if (file.duplicateOf)
            m_originals[*file.duplicateOf].insert(file.url);
        ++m_files;
    });
    if (card.addedDate)
        ++m_addedDates[card.addedDate->toMSecsSinceEpoch()];
}

void DeckIndex::forget(const FileItem& card)
{
    m_positions.remove(card.url);
    forEachFile(card, [&](const FileItem& file) {
        const auto holder = m_holders.constFind(file.url);
        // Another card may have claimed this file since, and its entry must survive.
        if (holder != m_holders.constEnd() && *holder == card.url)
            m_holders.erase(holder);
        if (file.duplicateOf) {
            const auto original = m_originals.find(*file.duplicateOf);
            // The set goes with its last copy, because `hasCopiesOf` only tests whether the key
            // exists.
            if (original != m_originals.end() && original->remove(file.url) && original->isEmpty())
                m_originals.erase(original);
        }
        --m_files;
    });
    if (card.addedDate) {
        const auto date = m_addedDates.find(card.addedDate->toMSecsSinceEpoch());
        if (date != m_addedDates.end() && --date->second <= 0)
            m_addedDates.erase(date);
    }
}

void DeckIndex::renumber(qsizetype from, qsizetype to, qint64 shift)
{
    for (qsizetype index = from; index < to; ++index)
        m_positions[m_cards[index].url] += shift;
}

void DeckIndex::removeAt(qsizetype index)
{
    // With a repeated URL, the tables hold only one of the cards, so taking one off needs a
    // rebuild to find the other again.
    if (!m_uniqueURLs) {
        m_cards.remove(index);
        rebuild();
        return;
    }
    forget(m_cards[index]);
    if (index < m_cards.size() / 2) {
        // With four cards at positions 0 to 3 and front 0, removing row 1 moves the first card to
        // position 1 and the front to 1. The positions left, 1, 2 and 3, then give rows 0, 1 and
        // 2.
        renumber(0, index, 1);
        ++m_front;
    } else {
        renumber(index + 1, m_cards.size(), -1);
    }
    m_cards.remove(index);
}

void DeckIndex::insert(qsizetype index, const QList<FileItem>& cards)
{
    if (cards.isEmpty())
        return;
    const qsizetype count = cards.size();
    if (index <= m_cards.size() / 2) {
        renumber(0, index, -count);
        // The front may go negative: two cards put on at row 0 of a fresh deck take positions -2
        // and -1, and the rest stay untouched.
        m_front -= count;
    } else {
        renumber(index, m_cards.size(), count);
    }
    if (index == 0) {
        for (qsizetype added = count - 1; added >= 0; --added)
            m_cards.prepend(cards[added]);
    } else {
        m_cards.insert(index, count, FileItem());
        for (qsizetype added = 0; added < count; ++added)
            m_cards[index + added] = cards[added];
    }
    for (qsizetype added = 0; added < count; ++added)
        add(cards[added], m_front + index + added);
    // `add` has met a URL the deck already holds and overwritten its entry; the rebuild gives it
    // back to the first card.
    if (!m_uniqueURLs)
        rebuild();
}

void DeckIndex::move(qsizetype from, qsizetype to)
{
    if (from == to)
        return;
    // Copied before the removal destroys it. `to` is a row of the list without this card.
    const FileItem card = m_cards[from];
    removeAt(from);
    insert(to, {card});
}

std::optional<qsizetype> DeckIndex::indexOf(const QString& cardURL) const
{
    const auto found = m_positions.constFind(cardURL);
    if (found == m_positions.constEnd())
        return std::nullopt;
    return qsizetype(*found - m_front);
}

std::optional<qsizetype> DeckIndex::indexHolding(const QString& fileURL) const
{
    const auto holder = m_holders.constFind(fileURL);
    return holder == m_holders.constEnd() ? std::nullopt : indexOf(*holder);
}

std::optional<qint64> DeckIndex::newestAddedDate() const
{
    if (m_addedDates.empty())
        return std::nullopt;
    return m_addedDates.rbegin()->first;
}
