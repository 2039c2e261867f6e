#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <algorithm>
#include <vector>

// A list model whose rows are matched by a key when the whole list is replaced, so that views
// keep the delegates of rows that stay: rows that left are removed, rows that moved are moved,
// new rows are inserted and rows whose value changed report their change.
template<typename T> class KeyedListModel : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    const QList<T>& items() const { return m_items; }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    void setItems(const QList<T>& items)
    {
        if (m_items.size() == items.size() && m_items.constData() == items.constData())
            return; // the same list
        QHash<QString, qsizetype> target;
        target.reserve(items.size());
        for (qsizetype index = 0; index < items.size(); ++index)
            target.insert(keyOf(items[index]), index);
        // Every key of the rows now; those of the new list that it holds are the rows that stay.
        QSet<QString> present;
        present.reserve(m_items.size());
        for (const T& item : std::as_const(m_items))
            present.insert(keyOf(item));
        if (target.size() != items.size() || present.size() != m_items.size()) {
            beginResetModel();
            m_items = items;
            endResetModel();
            return;
        }

        removeRowsMissingFrom(target);
        moveStrayRowsToTheEnd(target);

        // Rows that stayed are now in order, followed by the strays in their new order.
        for (qsizetype index = 0; index < items.size(); ++index) {
            const QString key = keyOf(items[index]);
            if (!present.contains(key)) {
                qsizetype end = index + 1;
                while (end < items.size() && !present.contains(keyOf(items[end])))
                    ++end;
                // The run goes in at once: the rows after it move once, not once per new row.
                beginInsertRows({}, int(index), int(end - 1));
                m_items.insert(index, end - index, T());
                std::copy(items.cbegin() + index, items.cbegin() + end, m_items.begin() + index);
                endInsertRows();
                index = end - 1;
                continue;
            }
            if (keyOf(m_items[index]) != key) {
                qsizetype from = index + 1;
                while (keyOf(m_items[from]) != key)
                    ++from;
                beginMoveRows({}, int(from), int(from), {}, int(index));
                m_items.move(from, index);
                endMoveRows();
            }
            if (!(m_items[index] == items[index])) {
                m_items[index] = items[index];
                emit dataChanged(this->index(int(index)), this->index(int(index)));
            }
        }
    }

    // Edits of a few rows, each told to views as it is made.
    void removeItem(qsizetype row)
    {
        beginRemoveRows({}, int(row), int(row));
        m_items.remove(row);
        endRemoveRows();
    }

    void insertItems(qsizetype row, const QList<T>& items)
    {
        if (items.isEmpty())
            return;
        beginInsertRows({}, int(row), int(row + items.size() - 1));
        if (row == 0) {
            for (qsizetype index = items.size() - 1; index >= 0; --index)
                m_items.prepend(items[index]);
        } else {
            m_items.insert(row, items.size(), T());
            std::copy(items.cbegin(), items.cend(), m_items.begin() + row);
        }
        endInsertRows();
    }

    void moveItem(qsizetype from, qsizetype to)
    {
        if (from == to)
            return;
        beginMoveRows({}, int(from), int(from), {}, int(to > from ? to + 1 : to));
        T item = m_items.takeAt(from); // cheap at the front, unlike a rotation
        m_items.insert(to, std::move(item));
        endMoveRows();
    }

protected:
    virtual QString keyOf(const T& item) const = 0;

    // Tells views that the given roles of every row may read differently now.
    void refreshRoles(const QList<int>& roles)
    {
        if (!m_items.isEmpty())
            emit dataChanged(index(0), index(int(m_items.size() - 1)), roles);
    }

private:
    void removeRowsMissingFrom(const QHash<QString, qsizetype>& target)
    {
        for (qsizetype last = m_items.size() - 1; last >= 0; --last) {
            if (target.contains(keyOf(m_items[last])))
                continue;
            qsizetype first = last;
            while (first > 0 && !target.contains(keyOf(m_items[first - 1])))
                --first;
            beginRemoveRows({}, int(first), int(last));
            m_items.remove(first, last - first + 1);
            endRemoveRows();
            last = first;
        }
    }

    // Keeps the longest run of rows already in the new order where they are and moves every other
    // row to the end, in the new order; the caller then moves those up into place.
    void moveStrayRowsToTheEnd(const QHash<QString, qsizetype>& target)
    {
        const qsizetype count = m_items.size();
        std::vector<qsizetype> order(size_t(count), 0);
        for (qsizetype row = 0; row < count; ++row)
            order[row] = target.value(keyOf(m_items[row]));

        // Longest increasing subsequence of `order`, by patience sorting.
        std::vector<qsizetype> tails; // row of the smallest tail of each length
        std::vector<qsizetype> previous(size_t(count), -1);
        for (qsizetype row = 0; row < count; ++row) {
            const auto place = std::lower_bound(tails.begin(), tails.end(), order[row],
                [&](qsizetype tailRow, qsizetype value) { return order[tailRow] < value; });
            const qsizetype length = place - tails.begin();
            if (length > 0)
                previous[row] = tails[length - 1];
            if (place == tails.end())
                tails.push_back(row);
            else
                *place = row;
        }
        std::vector<bool> stays(size_t(count), false);
        for (qsizetype row = tails.empty() ? -1 : tails.back(); row >= 0; row = previous[row])
            stays[row] = true;

        QList<std::pair<qsizetype, QString>> strays;
        for (qsizetype row = 0; row < count; ++row) {
            if (!stays[row])
                strays.append({order[row], keyOf(m_items[row])});
        }
        std::sort(strays.begin(), strays.end());
        for (const auto& stray : std::as_const(strays)) {
            qsizetype from = 0;
            while (keyOf(m_items[from]) != stray.second)
                ++from;
            if (from == m_items.size() - 1)
                continue;
            beginMoveRows({}, int(from), int(from), {}, int(m_items.size()));
            m_items.move(from, m_items.size() - 1);
            endMoveRows();
        }
    }

    QList<T> m_items;
};
