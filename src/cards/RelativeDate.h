#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// A card's arrival in words ("5 minutes ago") that follows the clock while `active`, as the
// minutes turn. Inactive (the face shows no details, or is not
// shown) it keeps no timer running. An invalid date reads as no text.
class RelativeDate : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool active READ isActive WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString text READ text NOTIFY textChanged)

public:
    explicit RelativeDate(QObject* parent = nullptr);

    QDateTime date() const { return m_date; }
    void setDate(const QDateTime& date);
    bool isActive() const { return m_active; }
    void setActive(bool active);
    QString text() const { return m_text; }

signals:
    void dateChanged();
    void activeChanged();
    void textChanged();

private:
    void update();

    QDateTime m_date;
    bool m_active = true;
    QString m_text;
    QTimer m_timer;
};
