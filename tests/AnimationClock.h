#pragma once

#include <QAnimationDriver>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

// The clock of every animation of this thread while the object lives: the test moves it on a fixed
// step at a time, so an animation is as far along as the test has stepped, however slow the
// machine is or how seldom its frames are drawn. Wall-clock timers (QTimer, QML Timer) keep real
// time.
//
// Qt Quick's threaded render loop brings a clock of its own; the basic loop, which the offscreen
// platform and the software renderer use, leaves the animations to this one. Make the clock
// before the first window of the process, which then takes the basic loop.
class AnimationClock : public QAnimationDriver
{
public:
    // One frame at sixty frames a second.
    static constexpr int frame = 16;

    AnimationClock()
    {
        qputenv("QSG_RENDER_LOOP", "basic");
        install();
        // Kept running, so that the clock never stops: while only pauses run, Qt would otherwise
        // end them by a wall-clock timer of its own.
        m_keepAlive.setDuration(1000);
        m_keepAlive.setStartValue(0.0);
        m_keepAlive.setEndValue(1.0);
        m_keepAlive.setLoopCount(-1);
        m_keepAlive.start();
        // Qt starts its clock a few posted events later.
        for (int pass = 0; pass < 10 && !isRunning(); ++pass)
            settle();
        if (!isRunning())
            ADD_FAILURE() << "another animation clock is in charge (a window was made before this clock)";
    }

    ~AnimationClock() override
    {
        m_keepAlive.stop();
        uninstall();
    }

    qint64 elapsed() const override { return m_elapsed; }

    using QAnimationDriver::advance;

    // Moves every animation on by `milliseconds`, frame by frame, handling the events each frame
    // brings (a flight's landing, an item made or deleted).
    void advance(int milliseconds)
    {
        for (int done = 0; done < milliseconds; done += frame) {
            m_elapsed += std::min(frame, milliseconds - done);
            QAnimationDriver::advance();
            settle();
        }
    }

    // Frame by frame until `reached` holds, for at most `limit` milliseconds of animation time.
    bool advanceUntil(const std::function<bool()>& reached, int limit = 10'000)
    {
        for (int done = 0; !reached(); done += frame) {
            if (done >= limit)
                return false;
            advance(frame);
        }
        return true;
    }

    // Waits in real time until `reached` holds, for what the clock does not drive (a first frame
    // drawn). It looks often, so that the test can step the clock at once: a flight that is drawn
    // but does not move lands by a real-time timer of its own.
    static bool waitFor(const std::function<bool()>& reached, int timeout)
    {
        const QDeadlineTimer deadline(timeout);
        while (!reached()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return true;
    }

protected:
    void start() override
    {
        m_elapsed = 0; // counted from each start, as Qt's timer expects
        QAnimationDriver::start();
    }

private:
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    qint64 m_elapsed = 0;
    QVariantAnimation m_keepAlive;
};
