/*
 * Mirrors the first cards of a source queue as a short list keyed by URL. Structural changes in
 * the source, and a new source or limit, lead to sync, which reads the head again and hands it to
 * setItems. In-place changes go through forwardChange, which passes them on if the URLs still
 * match. Rows hold only URLs; data looks everything else up in the source when asked.
 */
#include "cards/DeckCards.h"

DeckCards::DeckCards(QObject* parent)
    : KeyedListModel(parent)
{ }

void DeckCards::setSource(QAbstractItemModel* source)
{
    if (m_source == source)
        return;
    // Cuts every connection from the old source to this object, so its later changes cannot
    // trigger a sync here.
    if (m_source)
        m_source->disconnect(this);
    // Emptied, then reset so that views read the roles of the new queue.
    setItems({});
    beginResetModel();
    m_source = source;
    m_urlRole = -1;
    if (m_source) {
        // The role is found by name, so the source must offer one called "url"; otherwise this
        // stays -1.
        m_urlRole = m_source->roleNames().key(QByteArrayLiteral("url"), -1);
        const auto resync = [this] { sync(); };
        connect(m_source, &QAbstractItemModel::rowsInserted, this, resync);
        connect(m_source, &QAbstractItemModel::rowsRemoved, this, resync);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, resync);
        connect(m_source, &QAbstractItemModel::modelReset, this, resync);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, resync);
        connect(m_source, &QAbstractItemModel::dataChanged, this, &DeckCards::forwardChange);
    }
    endResetModel();
    emit sourceChanged();
    sync();
}

void DeckCards::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit limitChanged();
    sync();
}

void DeckCards::sync()
{
    QList<QString> head;
    const int count = m_source ? m_source->rowCount() : 0;
    for (int row = 0; row < std::min(count, m_limit); ++row)
        head.append(m_source->index(row, 0).data(m_urlRole).toString());
    setItems(head);
    // This counts the whole source, not the head, so it can change while the rows stay the same.
    // It is announced after the rows are updated.
    if (m_sourceCount != count) {
        m_sourceCount = count;
        emit sourceCountChanged();
    }
}

void DeckCards::forwardChange(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    // A card changed in place (same URL) within the head, or a card of another URL took a place.
    const int first = topLeft.row();
    // Cut off at the last mirrored row. With three rows, a change to source rows 5 to 6 gives
    // `last` = 2, so the loop is skipped and nothing is emitted.
    const int last = std::min(bottomRight.row(), rowCount() - 1);
    bool sameCards = true;
    for (int row = first; row <= last; ++row)
        sameCards = sameCards && m_source->index(row, 0).data(m_urlRole).toString() == items()[row];
    if (!sameCards) {
        sync();
        return;
    }
    if (first <= last)
        emit dataChanged(index(first), index(last), roles);
}

// Tries the expected row first, which avoids a full scan while both models are in step. Needs a
// source, which data checks before calling; returns -1 when no row has the URL.
int DeckCards::sourceRow(const QString& url, int near) const
{
    const int count = m_source->rowCount();
    if (near < count && m_source->index(near, 0).data(m_urlRole).toString() == url)
        return near;
    for (int row = 0; row < count; ++row) {
        if (m_source->index(row, 0).data(m_urlRole).toString() == url)
            return row;
    }
    return -1;
}

QVariant DeckCards::data(const QModelIndex& index, int role) const
{
    if (!m_source || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Looked up by URL: while the rows are being brought in step, they may stand apart from the queue's.
    const int row = sourceRow(items()[index.row()], index.row());
    return row < 0 ? QVariant() : m_source->index(row, 0).data(role);
}

QHash<int, QByteArray> DeckCards::roleNames() const
{
    // The roles are the source's own, which is why setSource resets the model when the source is
    // replaced.
    return m_source ? m_source->roleNames() : QHash<int, QByteArray> {};
}
