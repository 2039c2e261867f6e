/*
 * Both setters and the timer end in the same update, which rewrites the text and, for a valid date
 * while active, arms one shot for the next rewrite.
 */
#include "cards/RelativeDate.h"

#include "cards/CardText.h"

RelativeDate::RelativeDate(QObject* parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RelativeDate::update);
}

void RelativeDate::setDate(const QDateTime& date)
{
    if (m_date == date)
        return;
    m_date = date;
    emit dateChanged();
    update();
}

void RelativeDate::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    emit activeChanged();
    update();
}

void RelativeDate::update()
{
    // Stopped first, so an invalid date or inactive state leaves no shot pending.
    m_timer.stop();
    QString text;
    if (m_date.isValid()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        text = cardText::relativeDate(m_date, now);
        if (m_active)
            m_timer.start(cardText::relativeDateLasts(m_date, now));
    }
    if (m_text == text)
        return;
    m_text = text;
    emit textChanged();
}
