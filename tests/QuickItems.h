#pragma once

#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QString>

#include <algorithm>

// Finding items of a view by object name. Delegates of lists and repeaters have no object parent,
// so the search walks the visual tree; hidden items and everything under them are left out.
inline void collectItems(QQuickItem* item, const QString& name, QList<QQuickItem*>& found)
{
    for (QQuickItem* child : item->childItems()) {
        if (!child->isVisible())
            continue;
        if (child->objectName() == name)
            found.append(child);
        collectItems(child, name, found);
    }
}

// The visible items with that name under `root`, top to bottom.
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    collectItems(root, name, found);
    std::stable_sort(found.begin(), found.end(), [](QQuickItem* a, QQuickItem* b) {
        return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
    });
    return found;
}

inline QPoint sceneCentre(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
