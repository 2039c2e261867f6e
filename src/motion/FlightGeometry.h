#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

#include <optional>

// A duplicate merging into the copy that stays, at one progress (0 to 1): the ghost of the copy
// glides in along `direction` and back out, the card leans onto it and dissolves, a stamp lands.
// Offsets are of each layer's centre from the card's centre.
struct MergePose
{
    Q_GADGET
    QML_VALUE_TYPE(mergePose)
    Q_PROPERTY(double ghostOpacity MEMBER ghostOpacity CONSTANT)
    Q_PROPERTY(QPointF ghostOffset MEMBER ghostOffset CONSTANT)
    Q_PROPERTY(double faceScale MEMBER faceScale CONSTANT)
    Q_PROPERTY(double faceBlur MEMBER faceBlur CONSTANT)
    Q_PROPERTY(double faceOpacity MEMBER faceOpacity CONSTANT)
    Q_PROPERTY(QPointF faceOffset MEMBER faceOffset CONSTANT)
    Q_PROPERTY(double stampScale MEMBER stampScale CONSTANT)
    Q_PROPERTY(double stampOpacity MEMBER stampOpacity CONSTANT)
    Q_PROPERTY(QPointF stampOffset MEMBER stampOffset CONSTANT)

public:
    double ghostOpacity = 0;
    QPointF ghostOffset;
    double faceScale = 1;
    double faceBlur = 0; // points
    double faceOpacity = 1;
    QPointF faceOffset;
    double stampScale = 1;
    double stampOpacity = 0;
    QPointF stampOffset;
};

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

// Under reduced motion no layer moves, blurs or pops and no ghost shows: the card fades out as it
// shrinks and the stamp fades in and out in place.
MergePose mergePose(double progress, const QPointF& direction, double cardWidth, bool reduceMotion = false);

// From the card towards where the copy that stays is shown (a unit vector, shorter only when the
// centres are under a point apart); without a place, to the right and a little up.
QPointF mergeDirection(const std::optional<QRectF>& from, const QRectF& start);

// A card narrower than this flies with the compact face.
inline constexpr double compactBelowWidth = 220;

// Durations in seconds at speed 1.
inline constexpr double forwardDuration = 0.46;
inline constexpr double returnResponse = 0.5;
inline constexpr double returnDamping = 0.82;
inline constexpr double mergeDuration = 1.0;
inline constexpr double reducedMergeDuration = 0.7;

} // namespace flight
