#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

// Where a card in flight starts, where it lands and how it looks on the way, as pure functions of
// the rectangles the screen reported and one progress value. Rectangles are in the triage screen's
// points, y down.
namespace flight {

// The card's pose at one progress: scale and rotation about its centre, then the offset of its
// centre from where it started, then the opacity.
struct Pose
{
    double scale = 1;
    double rotation = 0; // degrees, clockwise
    QPointF offset;
    double opacity = 1;
};

// `delta` is the target's centre minus the card's centre; `spin` the tilt reached at the end.
Pose arcPose(double progress, const QPointF& delta, double endScale, double spin);

// +10 degrees when the target is not to the left of the card, else -10.
double spinTowards(const QRectF& card, const QRectF& target);

// The start of a flight: where a dragged card was let go, else the card anchor's rectangle, moved
// by the lean towards the target when the card was already leaning that way.
std::optional<QRectF> startRect(const std::optional<QRectF>& dragFrame, const std::optional<QRectF>& cardFrame,
    bool startsLeaning, const std::optional<QRectF>& targetFrame);

struct Landing
{
    QRectF rect;
    double endScale = 1;
};
// Where the card lands and how small it is then: a slot's fan when known, else the target itself.
std::optional<Landing> targetAndScale(
    const QRectF& start, const std::optional<QRectF>& fanFrame, const std::optional<QRectF>& targetFrame);

// Flights run faster during a streak of quick actions.
double speedForStreak(int streak);

// A card narrower than this flies with the compact face.
inline constexpr double compactBelowWidth = 220;

// Durations in seconds at speed 1.
inline constexpr double forwardDuration = 0.46;
inline constexpr double returnResponse = 0.5;
inline constexpr double returnDamping = 0.82;

} // namespace flight
