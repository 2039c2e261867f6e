#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

// Where the places cards fly between are on screen: the deck, each grid cell, each project slot
// and its fan, the Trash. Views register the item that stands for an anchor ("deck", "trash",
// "slot:<UUID>", "fan:<UUID>", "cell:<path>", the keys of FlightAnchor); a reader gets the item's
// rectangle in the triage screen's coordinates at the moment it asks, so scrolling and resizing
// need no reports. An anchor whose item is gone keeps its last known rectangle. Main thread only.
class FrameStore : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The triage screen's root item: the coordinate space of every rectangle.
    Q_PROPERTY(QQuickItem* space READ space WRITE setSpace NOTIFY spaceChanged)

public:
    explicit FrameStore(QObject* parent = nullptr);

    QQuickItem* space() const { return m_space; }
    void setSpace(QQuickItem* space);

    // The item now standing for the anchor; a later report of the same anchor replaces it.
    Q_INVOKABLE void report(const QString& anchor, QQuickItem* item);
    // A rectangle given directly, for places that are not items.
    Q_INVOKABLE void setFrame(const QString& anchor, const QRectF& frame);

    // The anchor's rectangle now; none when it was never reported or has no usable size
    // (empty or not finite).
    std::optional<QRectF> frame(const QString& anchor);
    // The same for views: the rectangle, or undefined.
    Q_INVOKABLE QVariant frameOf(const QString& anchor);

    // Whether a rectangle can be drawn at or flown to: finite, with width and height.
    static bool usable(const QRectF& rect);

signals:
    void spaceChanged();

private:
    struct Entry
    {
        QPointer<QQuickItem> item;
        QRectF last;
    };

    QPointer<QQuickItem> m_space;
    QHash<QString, Entry> m_entries;
};
