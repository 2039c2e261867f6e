/*
 * Compares the spring's closed path from 0 to its target 1 with its settling time and with the
 * easing curve made from it. The settling time bounds the search for the peak and also scales the
 * curve, so both tests rest on it.
 */
#include "motion/Spring.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Spring, SettlesOnItsTargetAndOvershootsOnlyWhenUnderdamped)
{
    const struct
    {
        double response, damping;
        bool overshoots;
    } cases[] = {{0.35, 0.8, true}, {0.4, 0.8, true}, {0.5, 1.0, false}, {0.3, 1.5, false}, {0.6, 0.5, true}};
    for (const auto& c : cases) {
        const double settle = Spring::settlingTime(c.response, c.damping);
        EXPECT_GT(settle, 0);
        EXPECT_NEAR(Spring::position(c.response, c.damping, settle), 1.0, 0.001);
        double peak = 0;
        // Steps of a millisecond find the peak closely enough: a damping of 0.8 overshoots by
        // about 1.5 percent, far above the 0.0005 allowed.
        for (double t = 0; t < settle; t += 0.001)
            peak = std::max(peak, Spring::position(c.response, c.damping, t));
        EXPECT_EQ(peak > 1.0005, c.overshoots) << c.response << " " << c.damping;
        EXPECT_NEAR(Spring::position(c.response, c.damping, 0), 0, 1e-9);
    }
    // A stiffer spring settles sooner. A critically damped one is within a thousandth once
    // e^-x (1 + x) < 0.001, x = 2πt / response, that is x ≈ 9.233.
    EXPECT_LT(Spring::duration(0.3, 0.8), Spring::duration(0.6, 0.8));
    EXPECT_NEAR(Spring::settlingTime(0.5, 1.0), 9.233 * 0.5 / (2 * M_PI), 0.005);
}

TEST(Spring, EasingFollowsTheSpringsPath)
{
    const double response = 0.35, damping = 0.8;
    const QEasingCurve curve = Spring::easing(response, damping);
    const double total = Spring::settlingTime(response, damping);
    // Progress is a share of the settling time, so u = 0.5 is compared with the position at half
    // of it.
    for (double u = 0; u <= 1.0; u += 0.05)
        EXPECT_NEAR(curve.valueForProgress(u), Spring::position(response, damping, u * total), 0.01) << u;
    EXPECT_NEAR(curve.valueForProgress(1.0), 1.0, 1e-6);
}
