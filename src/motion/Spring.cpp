/*
 * Turns a spring, given by its response and damping, into a duration and an easing curve that are
 * meant to be played together. Both rest on position, the closed-form motion: settlingTime samples
 * it to find where the motion ends, and easing squeezes that span into progress from 0 to 1 and
 * fits Bézier pieces to it. An animation must take both from the same two numbers, or the curve
 * plays at the wrong speed.
 */
#include "motion/Spring.h"

#include <QHash>
#include <QJSEngine>
#include <QPointF>

#include <cmath>
#include <numbers>

namespace {

constexpr double settledWithin = 0.001;
// Qt 6.4's Bézier easing writes out of bounds with more than about ten pieces.
constexpr int segments = 10;

double clampedDamping(double damping)
{
    return std::clamp(damping, 0.05, 4.0);
}

// The spring's velocity, by a small central difference of its position.
double velocity(double response, double damping, double seconds)
{
    // At time 0 the earlier sample is held at 0, and the divisor shrinks from 2h to h with it.
    const double h = 1e-5;
    return (Spring::position(response, damping, seconds + h)
               - Spring::position(response, damping, std::max(0.0, seconds - h)))
        / (seconds + h - std::max(0.0, seconds - h));
}

} // namespace

Spring* Spring::create(QQmlEngine*, QJSEngine*)
{
    return new Spring;
}

double Spring::position(double response, double damping, double t)
{
    if (response <= 0)
        return 1;
    const double zeta = clampedDamping(damping);
    const double omega = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        return 1
            - std::exp(-zeta * omega * t)
            * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
    }
    // Exactly 1 needs its own formula: both other branches would divide by zero there, as omegaD
    // and root become 0.
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double slow = -zeta * omega + root;
    const double fast = -zeta * omega - root;
    return 1 - (fast * std::exp(slow * t) - slow * std::exp(fast * t)) / (fast - slow);
}

double Spring::settlingTime(double response, double damping)
{
    if (response <= 0)
        return 0;
    // Step through time and keep the last moment the spring was still outside the band.
    const double step = response / 200;
    double lastOutside = 0;
    for (double t = 0; t < response * 20; t += step) {
        // A ringing spring crosses its target and leaves the band again, so the scan goes on past
        // the first moment inside.
        if (std::abs(1 - position(response, damping, t)) > settledWithin)
            lastOutside = t;
    }
    return lastOutside + step;
}

QEasingCurve Spring::easing(double response, double damping)
{
    static QHash<QPair<double, double>, QEasingCurve> made;
    const auto key = qMakePair(response, damping);
    if (const auto found = made.constFind(key); found != made.constEnd())
        return *found;

    QEasingCurve curve(QEasingCurve::BezierSpline);
    const double total = settlingTime(response, damping);
    if (total <= 0) {
        curve.addCubicBezierSegment(QPointF(1.0 / 3, 1.0 / 3), QPointF(2.0 / 3, 2.0 / 3), QPointF(1, 1));
        return curve;
    }
    // Cubic pieces through points of the spring's path with its slope at each end.
    const double du = 1.0 / segments;
    for (int index = 0; index < segments; ++index) {
        const double u0 = index * du;
        const double u1 = (index + 1) * du;
        const double x0 = position(response, damping, u0 * total);
        // At the end of the span the spring may still be slightly off, so the last piece is made
        // to end at exactly 1 with no slope.
        const double x1 = index + 1 == segments ? 1.0 : position(response, damping, u1 * total);
        // Multiplying by total turns a speed per second into one per unit of progress: 4 per
        // second over 0.5 s is a slope of 2.
        const double slope0 = velocity(response, damping, u0 * total) * total;
        const double slope1 = index + 1 == segments ? 0.0 : velocity(response, damping, u1 * total) * total;
        curve.addCubicBezierSegment(QPointF(u0 + du / 3, x0 + slope0 * du / 3),
            QPointF(u1 - du / 3, x1 - slope1 * du / 3), QPointF(u1, x1));
    }
    made.insert(key, curve);
    return curve;
}

int Spring::duration(double response, double damping)
{
    return int(std::lround(settlingTime(response, damping) * 1000));
}
