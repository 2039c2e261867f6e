#include "motion/FlightGeometry.h"

#include "cards/CardGeometry.h"

#include <algorithm>

namespace flight {

Pose arcPose(double progress, const QPointF& delta, double endScale, double spin)
{
    const double p = progress;
    const double eased = (3 - 2 * p) * p * p;
    const double bow = 2 * p * (1 - p);
    Pose pose;
    pose.scale = 1 + (endScale - 1) * eased;
    pose.rotation = eased * spin;
    // A quadratic curve whose control point lies above the straight line, so the path always bows up.
    pose.offset = QPointF(p * p * delta.x() + bow * 0.3 * delta.x(),
        p * p * delta.y() + bow * (0.85 * std::min(delta.y(), 0.0) - 70));
    pose.opacity = p < 0.78 ? 1.0 : std::max(0.0, 1 - 0.85 * (p - 0.78) / 0.22);
    return pose;
}

double spinTowards(const QRectF& card, const QRectF& target)
{
    return target.center().x() >= card.center().x() ? 10 : -10;
}

std::optional<QRectF> startRect(const std::optional<QRectF>& dragFrame, const std::optional<QRectF>& cardFrame,
    bool startsLeaning, const std::optional<QRectF>& targetFrame)
{
    if (dragFrame)
        return dragFrame;
    if (!cardFrame)
        return std::nullopt;
    // The card leaned towards the slot: the flight starts where the lean put it.
    if (startsLeaning && targetFrame)
        return cardFrame->translated(cards::pendingLean(*cardFrame, *targetFrame).offset);
    return cardFrame;
}

std::optional<Landing> targetAndScale(
    const QRectF& start, const std::optional<QRectF>& fanFrame, const std::optional<QRectF>& targetFrame)
{
    if (fanFrame)
        return Landing {*fanFrame, std::max(fanFrame->height() / start.height(), 0.04)};
    if (targetFrame) {
        const double side = std::min(targetFrame->width(), targetFrame->height());
        const double card = std::max(start.width(), start.height());
        return Landing {*targetFrame, std::max(0.7 * side / card, 0.08)};
    }
    return std::nullopt;
}

double speedForStreak(int streak)
{
    return streak >= 3 ? 0.6 : 1.0;
}

} // namespace flight
