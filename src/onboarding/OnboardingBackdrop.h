#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <array>

// The first run's colour field: nine colours on a three-by-three mesh whose centre wanders slowly,
// drawn into a small picture that the scene graph stretches smoothly over the item. It moves at
// most 30 times a second, and only while the window is shown and someone is using it: after a
// while without input it rests where it is, so an idle window draws nothing. With reduced motion
// it never moves.
class OnboardingBackdrop : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QList<QColor> colors READ colors WRITE setColors NOTIFY colorsChanged)
    Q_PROPERTY(bool isMoving READ isMoving NOTIFY isMovingChanged)

public:
    explicit OnboardingBackdrop(QQuickItem* parent = nullptr);
    ~OnboardingBackdrop() override;

    QList<QColor> colors() const { return m_colors; }
    void setColors(const QList<QColor>& colors);
    bool isMoving() const { return m_timer.isActive(); }

    // The nine colours, row by row, from the given ones (the accent alone when there are none):
    // the corners take four of them, the centre the first, the edge midpoints are clear.
    static std::array<QColor, 9> meshColors(const QList<QColor>& colors, const QColor& accent);
    // Where the mesh's centre is after `t` seconds of drifting; under reduced motion it rests at
    // (0.5, 0.64).
    static QPointF centre(double t);
    // The mesh drawn into a picture of `size`, its centre at `centre` (in unit coordinates).
    static QImage render(const std::array<QColor, 9>& colors, QPointF centre, QSize size);

    // How long the field keeps moving after the last input.
    static constexpr int awakeMilliseconds = 30'000;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void colorsChanged();
    void isMovingChanged();

private:
    void wake();
    void updateRunning();
    void tick();

    QList<QColor> m_colors;
    QTimer m_timer;
    QElapsedTimer m_sinceInput;
    QElapsedTimer m_sinceTick;
    double m_drift = 0; // seconds the field has moved so far
    QImage m_image;
    bool m_imageChanged = true;
    QPointer<QQuickWindow> m_window;
};
