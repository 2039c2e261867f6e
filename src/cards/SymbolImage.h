#pragma once

#include <QColor>
#include <QImage>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A named symbol ("trash", "folder.badge.plus", a kind's symbol…) drawn in one colour at the
// given size. The names are the ones stored in files and used throughout the program; the map in
// symbols.map says which icon draws each. An unknown name draws the generic document.
class SymbolImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit SymbolImage(QQuickItem* parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString& name);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    // The resource that draws a name.
    static QString iconFile(const QString& name);
    static bool isKnown(const QString& name);
    // The named symbol in one colour on a transparent image of `pixels`, `inset` pixels in from
    // each edge. Not cached, so safe on any thread.
    static QImage render(const QString& name, const QSize& pixels, const QColor& color, double inset = 0);

signals:
    void nameChanged();
    void sizeChanged();
    void colorChanged();

private:
    QString m_name;
    qreal m_size = 16;
    QColor m_color = QColor(0x2e, 0x34, 0x36);
};
