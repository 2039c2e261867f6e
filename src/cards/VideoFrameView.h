#pragma once

#include <QImage>
#include <QList>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// The frame of a video at a scrub position, filling the item while keeping its shape (cropped,
// never letterboxed) and clipped to rounded corners. Frames are asked of the shared store the
// first time a position is set, not when the item is made, and kept for the item's life.
class VideoFrameView : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    // 0…1 across the item; below 0 while nothing is scrubbed.
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool hasFrames READ hasFrames NOTIFY framesChanged)

public:
    explicit VideoFrameView(QQuickItem* parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString& path);
    qreal position() const { return m_position; }
    void setPosition(qreal position);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool hasFrames() const { return !m_frames.isEmpty(); }
    // The frame shown now; -1 for none.
    int shownFrame() const;

    void paint(QPainter* painter) override;

signals:
    void pathChanged();
    void positionChanged();
    void radiusChanged();
    void framesChanged();

private:
    void setFrames(const QList<QImage>& frames);

    QString m_path;
    qreal m_position = -1;
    qreal m_radius = 0;
    QList<QImage> m_frames;
    bool m_asked = false;
};
