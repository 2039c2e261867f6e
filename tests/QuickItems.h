#pragma once

#include "TestSupport.h"

#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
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

// Whether nothing in the window is on its way anywhere: no animation or transition runs (one that
// loops for good, a spinner, never arrives and does not count), and no popup is still opening or
// closing.
inline bool isStill(QQuickWindow* window)
{
    QList<QQuickItem*> pending {window->contentItem()}; // the root, popups' overlay included
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeLast();
        // A popup's item belongs to the popup.
        if (const QObject* owner = item->parent(); owner && owner->inherits("QQuickPopup")
            && owner->property("visible").toBool() != owner->property("opened").toBool())
            return false;
        // Its animations and transitions, and those held by its behaviours and states.
        QList<QObject*> parts = item->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
        for (qsizetype index = 0, owned = parts.size(); index < owned; ++index) {
            if (!qobject_cast<QQuickItem*>(parts[index]))
                parts += parts[index]->findChildren<QObject*>(Qt::FindDirectChildrenOnly);
        }
        for (const QObject* part : std::as_const(parts)) {
            const bool endless = part->property("loops").toInt() < 0;
            if ((part->inherits("QQuickAbstractAnimation") || part->inherits("QQuickTransition"))
                && part->property("running").toBool() && !endless)
                return false;
        }
        pending.append(item->childItems());
    }
    return true;
}

// Whether the window is still (isStill) and shows it: a frame drawn since then has laid out
// everything that changed, so items are where they will stay.
inline bool isSettled(QQuickWindow* window)
{
    if (!isStill(window))
        return false;
    QSignalSpy drawn(window, &QQuickWindow::frameSwapped);
    window->update();
    return drawn.wait(waitBudget(eventWait)) && isStill(window);
}
