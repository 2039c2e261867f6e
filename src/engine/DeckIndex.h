#pragma once

#include "model/FileItem.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <map>
#include <optional>

// The cards of a deck, front first, with what a keystroke looks up kept at hand: where each card
// stands, which card holds each file, how many files the deck holds, the newest added date and
// which files its duplicates are copies of. A card taken off or put on at either end costs the
// same whatever the deck holds; elsewhere, only the shorter side of the deck is renumbered.
class DeckIndex
{
public:
    const QList<FileItem>& cards() const { return m_cards; }
    qsizetype size() const { return m_cards.size(); }

    void reset(const QList<FileItem>& cards);
    void removeAt(qsizetype index);
    void insert(qsizetype index, const QList<FileItem>& cards);
    void move(qsizetype from, qsizetype to);

    // The row of the card with this URL.
    std::optional<qsizetype> indexOf(const QString& cardURL) const;
    // The row of the card that holds this file.
    std::optional<qsizetype> indexHolding(const QString& fileURL) const;
    int fileCount() const { return m_files; }
    // Whether a card of the deck is marked as a copy of this file.
    bool hasCopiesOf(const QString& path) const { return m_originals.contains(path); }
    // The files of the deck marked as copies of this file.
    QSet<QString> copiesOf(const QString& path) const { return m_originals.value(path); }
    // The latest added date of a card; none when no card has one.
    std::optional<qint64> newestAddedDate() const;

private:
    void add(const FileItem& card, qint64 position);
    void forget(const FileItem& card);
    void renumber(qsizetype from, qsizetype to, qint64 shift);
    void rebuild();

    QList<FileItem> m_cards;
    QHash<QString, qint64> m_positions; // a card's row is its position less m_front
    qint64 m_front = 0;
    QHash<QString, QString> m_holders; // file URL → card URL
    QHash<QString, QSet<QString>> m_originals; // the files duplicates are copies of → those copies
    std::map<qint64, int> m_addedDates; // milliseconds → cards
    int m_files = 0;
    bool m_uniqueURLs = true;
};
