#include "motion/FlightGeometry.h"

#include "cards/CardGeometry.h"

#include <algorithm>
#include <cmath>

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

namespace {

// An eased window of the progress: 0 up to `from`, 1 from `to` on, smooth in between.
double easedWindow(double progress, double from, double to)
{
    const double x = std::clamp((progress - from) / (to - from), 0.0, 1.0);
    return x * x * (3 - 2 * x);
}

QPointF finiteOr(const QPointF& point, const QPointF& fallback)
{
    return std::isfinite(point.x()) && std::isfinite(point.y()) ? point : fallback;
}

} // namespace

MergePose mergePose(double progress, const QPointF& direction, double cardWidth, bool reduceMotion)
{
    const double p = std::isfinite(progress) ? progress : 1;
    const QPointF along = finiteOr(direction, QPointF());
    // Under reduced motion nothing moves: every offset is nought.
    const double rest = reduceMotion ? 0 : 16;
    const double far = reduceMotion ? 0 : std::isfinite(cardWidth) ? 0.6 * cardWidth : rest;
    const double ghostIn = easedWindow(p, 0, 0.3);
    const double lean = easedWindow(p, 0.15, 0.45);
    const double dissolve = easedWindow(p, 0.4, 0.7);
    const double stampIn = easedWindow(p, 0.45, 0.6);
    const double ghostOut = easedWindow(p, 0.75, 1.0);
    const double stampOut = easedWindow(p, 0.85, 1.0);
    MergePose pose;
    pose.ghostOpacity = ghostIn * (1 - ghostOut);
    pose.ghostOffset = along * (rest + (far - rest) * (1 - ghostIn + ghostOut));
    pose.faceScale = 1 - 0.04 * dissolve;
    pose.faceBlur = 8 * dissolve;
    pose.faceOpacity = 1 - dissolve;
    pose.faceOffset = along * (rest * lean);
    pose.stampScale = 1.8 - 0.8 * stampIn;
    pose.stampOpacity = stampIn * (1 - stampOut);
    pose.stampOffset = along * rest;
    if (reduceMotion) {
        // No ghost, no blur, no stamp dropping from above: the card fades out shrinking a little
        // and the stamp fades in and out where it is.
        pose.ghostOpacity = 0;
        pose.faceBlur = 0;
        pose.stampScale = 1;
    }
    return pose;
}

QPointF mergeDirection(const std::optional<QRectF>& from, const QRectF& start)
{
    const QPointF fallback(0.99, -0.12);
    if (!from)
        return fallback;
    const QPointF towards = from->center() - start.center();
    const double length = std::hypot(towards.x(), towards.y());
    if (!std::isfinite(length))
        return fallback;
    return towards / std::max(length, 1.0);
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
