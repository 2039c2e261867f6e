/*
 * Keeps at most one prompt on show and feeds it from the waiting list; the setters compare first,
 * so an unchanged value emits no signal.
 */
#include "engine/ConflictQueue.h"

#include <QTimer>

void ConflictQueue::setShown(const std::optional<ConflictPrompt>& prompt)
{
    if (m_shown == prompt)
        return;
    m_shown = prompt;
    emit shownChanged();
}

void ConflictQueue::showNext(std::chrono::milliseconds pause)
{
    if (m_shown || m_waiting.isEmpty())
        return;
    const ConflictPrompt next = m_waiting.takeFirst();
    if (pause.count() == 0) {
        setShown(next);
        return;
    }
    // The prompt has already left the waiting list, so if another one is shown during the pause,
    // it goes back to the front.
    QTimer::singleShot(pause, this, [this, next] {
        if (m_shown)
            m_waiting.prepend(next);
        else
            setShown(next);
    });
}

void ConflictQueue::setCheckingIDs(const QSet<QString>& ids)
{
    if (m_checkingIDs == ids)
        return;
    m_checkingIDs = ids;
    emit checkingIDsChanged();
}

void ConflictQueue::stopChecking(const QString& url)
{
    QSet<QString> checking = m_checkingIDs;
    checking.remove(url);
    setCheckingIDs(checking);
}
