#pragma once

#include "engine/KeyedListModel.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The first few cards of a queue, keyed by URL: what the deck draws however long the queue is.
// A card that moves up keeps its row (and the view its delegate); rows read through to the queue.
class DeckCards : public KeyedListModel<QString>
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    // The number of cards in the whole queue.
    Q_PROPERTY(int sourceCount READ sourceCount NOTIFY sourceCountChanged)

public:
    explicit DeckCards(QObject* parent = nullptr);

    QAbstractItemModel* source() const { return m_source; }
    void setSource(QAbstractItemModel* source);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    int sourceCount() const { return m_sourceCount; }

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void limitChanged();
    void sourceCountChanged();

protected:
    QString keyOf(const QString& url) const override { return url; }

private:
    void sync();
    void forwardChange(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    int sourceRow(const QString& url, int near) const;

    QPointer<QAbstractItemModel> m_source;
    int m_limit = 3;
    int m_urlRole = -1;
    int m_sourceCount = 0;
};
