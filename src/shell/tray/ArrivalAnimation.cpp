/*
 * Compares each new count with the last, lets a growth start a run of timed frames, and signals
 * each change of picture so that the owner can ask picture() again.
 */
#include "shell/tray/ArrivalAnimation.h"

ArrivalAnimation::ArrivalAnimation(std::function<bool()> reduced, Clock clock, QObject* parent)
    : QObject(parent)
    , m_reduced(std::move(reduced))
    , m_clock(std::move(clock))
{
    m_timer.setInterval(frameInterval);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &ArrivalAnimation::advance);
}

void ArrivalAnimation::setCount(int count)
{
    const std::optional<int> old = std::exchange(m_count, count);
    const bool wasEmpty = old && *old < 1;
    const bool isEmpty = count < 1;
    // From 0 to 3 the folders drop in, from 3 to 5 they jiggle; the first count has no old one and
    // starts nothing.
    if (old && count > *old)
        start(*old == 0);
    // The resting picture follows the count when no frame covers it.
    if (!isRunning() && old && wasEmpty != isEmpty)
        emit pictureChanged();
}

void ArrivalAnimation::start(bool fromEmpty)
{
    if (m_reduced && m_reduced())
        return;
    const auto now = m_clock();
    if (m_lastStart && now - *m_lastStart <= minimumGap)
        return;
    // Set only when an animation does start, so refused growths do not lengthen the wait.
    m_lastStart = now;
    m_frames = fromEmpty ? &trayArt::dropFrames() : &trayArt::jiggleFrames();
    m_frame = 0;
    m_timer.start();
    emit pictureChanged();
}

void ArrivalAnimation::advance()
{
    if (++m_frame < m_frames->size()) {
        emit pictureChanged();
        return;
    }
    stop();
}

void ArrivalAnimation::stop()
{
    if (!m_timer.isActive())
        return;
    // Stopped before the signal, so that picture() already gives the resting picture.
    m_timer.stop();
    m_frames = nullptr;
    emit pictureChanged();
}

trayArt::Offsets ArrivalAnimation::picture() const
{
    if (m_frames && m_timer.isActive())
        return (*m_frames)[m_frame];
    return m_count.value_or(0) < 1 ? trayArt::emptyPicture() : trayArt::fullPicture();
}
