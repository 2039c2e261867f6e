#pragma once

#include "shell/tray/TrayArt.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <optional>

// When the count of new files grows, the tray icon plays a short animation: the folders drop
// into the empty box, or jiggle in a box that held files already. At most one starts every 3 s,
// timed by a monotonic clock (a wall clock set back would hold animations off for as long);
// none under reduce motion, and none for the count first shown. Between animations no timer runs.
class ArrivalAnimation : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::milliseconds frameInterval {45};
    static constexpr std::chrono::milliseconds minimumGap {3000};

    // `reduced` tells whether motion is reduced at the moment an animation would start.
    explicit ArrivalAnimation(std::function<bool()> reduced, Clock clock = &std::chrono::steady_clock::now,
        QObject* parent = nullptr);

    // The count as it is now; a growth may start an animation.
    void setCount(int count);
    // The picture to show now: a frame while an animation runs, else the resting picture.
    trayArt::Offsets picture() const;
    bool isRunning() const { return m_timer.isActive(); }
    // Ends a running animation at once, as when the icon goes away.
    void stop();

signals:
    // The picture changed (a frame, or back to rest).
    void pictureChanged();

private:
    void start(bool fromEmpty);
    void advance();

    std::function<bool()> m_reduced;
    Clock m_clock;
    std::optional<int> m_count;
    std::optional<std::chrono::steady_clock::time_point> m_lastStart;
    const QList<trayArt::Offsets>* m_frames = nullptr;
    qsizetype m_frame = 0;
    QTimer m_timer;
};
