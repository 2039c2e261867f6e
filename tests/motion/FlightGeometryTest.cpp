#include "motion/FlightGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace flight;

TEST(ArcPose, BowsUpwardsShrinksTurnsAndFadesAtTheEnd)
{
    const struct {
        double progress;
        QPointF delta;
        double scale; // with an end scale of 0.2
        double rotation; // with a spin of 10
        QPointF offset;
        double opacity;
    } cases[] = {
        {0, {300, -400}, 1, 0, {0, 0}, 1},
        {1, {300, -400}, 0.2, 10, {300, -400}, 0.15},
        // Centres together: the card hops 35 points up and comes back down.
        {0.5, {0, 0}, 0.6, 5, {0, -35}, 1},
        // 200 points straight up: control point (0, -240).
        {0.5, {0, -200}, 0.6, 5, {0, -170}, 1},
        // A target below: the control point lies 70 points above the start.
        {0.25, {0, 100}, 1 - 0.8 * 0.15625, 1.5625, {0, 0.0625 * 100 + 0.375 * -70}, 1},
        {0.78, {0, 0}, 1 - 0.8 * (3 - 1.56) * 0.6084, (3 - 1.56) * 0.6084 * 10, {0, 2 * 0.78 * 0.22 * -70}, 1},
        {0.89, {0, 0}, 1 - 0.8 * (3 - 1.78) * 0.7921, (3 - 1.78) * 0.7921 * 10, {0, 2 * 0.89 * 0.11 * -70}, 0.575},
    };
    for (const auto& c : cases) {
        const Pose pose = arcPose(c.progress, c.delta, 0.2, 10);
        EXPECT_NEAR(pose.scale, c.scale, 1e-9) << c.progress;
        EXPECT_NEAR(pose.rotation, c.rotation, 1e-9) << c.progress;
        EXPECT_NEAR(pose.offset.x(), c.offset.x(), 1e-9) << c.progress;
        EXPECT_NEAR(pose.offset.y(), c.offset.y(), 1e-9) << c.progress;
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-9) << c.progress;
    }
    // A spring may carry the card a little past its end; it never turns negative in opacity.
    EXPECT_GE(arcPose(1.3, {0, 0}, 0.2, 10).opacity, 0);
}

TEST(ArcPose, SpinsTowardsTheSideOfTheTarget)
{
    const QRectF card(100, 100, 300, 400);
    EXPECT_EQ(spinTowards(card, QRectF(500, 0, 10, 10)), 10);
    EXPECT_EQ(spinTowards(card, QRectF(245, 0, 10, 10)), 10); // the same centre x
    EXPECT_EQ(spinTowards(card, QRectF(0, 0, 10, 10)), -10);
}

TEST(FlightStart, IsTheDropFrameElseTheCardMovedAlongItsLean)
{
    const QRectF deck(100, 100, 380, 460);
    const QRectF slot(1090, 300, 60, 60); // its centre straight to the right of the deck's
    const QRectF drop(400, 50, 380, 460);
    EXPECT_EQ(startRect(drop, deck, true, slot), drop);
    EXPECT_EQ(startRect(std::nullopt, deck, false, slot), deck);
    EXPECT_EQ(startRect(std::nullopt, deck, true, slot), deck.translated(12, 0));
    EXPECT_EQ(startRect(std::nullopt, deck, true, std::nullopt), deck);
    EXPECT_EQ(startRect(std::nullopt, std::nullopt, true, slot), std::nullopt);
    // Centres under a point apart move by less than 12 points, never by a division by zero.
    const QRectF under = deck.translated(0, 0.5);
    const auto moved = startRect(std::nullopt, deck, true, QRectF(under.center(), QSizeF(0.001, 0.001)));
    ASSERT_TRUE(moved);
    EXPECT_NEAR(moved->center().y() - deck.center().y(), 12 * 0.5, 1e-2);
}

TEST(FlightLanding, ShrinksToTheFanElseToTheTarget)
{
    const struct {
        QRectF start;
        std::optional<QRectF> fan;
        std::optional<QRectF> target;
        double scale; // negative: no landing
    } cases[] = {
        {QRectF(0, 0, 300, 400), QRectF(0, 0, 40, 40), QRectF(0, 0, 60, 60), 0.1},
        {QRectF(0, 0, 300, 1200), QRectF(0, 0, 40, 40), std::nullopt, 0.04},
        {QRectF(0, 0, 300, 400), std::nullopt, QRectF(0, 0, 60, 60), 0.105},
        {QRectF(0, 0, 300, 400), std::nullopt, QRectF(0, 0, 20, 20), 0.08},
        {QRectF(0, 0, 300, 400), std::nullopt, std::nullopt, -1},
    };
    for (const auto& c : cases) {
        const auto landing = targetAndScale(c.start, c.fan, c.target);
        if (c.scale < 0) {
            EXPECT_FALSE(landing);
            continue;
        }
        ASSERT_TRUE(landing);
        EXPECT_NEAR(landing->endScale, c.scale, 1e-12);
        EXPECT_EQ(landing->rect, c.fan ? *c.fan : *c.target);
    }
}

TEST(FlightSpeed, QuickensDuringAStreak)
{
    EXPECT_EQ(speedForStreak(0), 1.0);
    EXPECT_EQ(speedForStreak(2), 1.0);
    EXPECT_EQ(speedForStreak(3), 0.6);
    EXPECT_NEAR(forwardDuration * speedForStreak(3), 0.276, 1e-12);
}

TEST(MergePose, GhostComesInCardDissolvesStampLandsGhostLeaves)
{
    const QPointF right(1, 0);
    const double width = 300; // far offset 180
    const double third = 7.0 / 27; // the eased window a third of the way through
    const struct {
        double progress;
        double ghostOpacity;
        double ghostOffset;
        double faceOpacity;
        double faceBlur;
        double faceScale;
        double faceOffset;
        double stampOpacity;
        double stampScale;
    } cases[] = {
        {0, 0, 180, 1, 0, 1, 0, 0, 1.8},
        {0.3, 1, 16, 1, 0, 1, 16 * 0.5, 0, 1.8},
        {0.5, 1, 16, 1 - third, 8 * third, 1 - 0.04 * third, 16, third, 1.8 - 0.8 * third},
        {0.7, 1, 16, 0, 8, 0.96, 16, 1, 1},
        {1, 0, 180, 0, 8, 0.96, 16, 0, 1},
        // Past either end the pose stays at that end.
        {-0.2, 0, 180, 1, 0, 1, 0, 0, 1.8},
        {1.2, 0, 180, 0, 8, 0.96, 16, 0, 1},
    };
    for (const auto& c : cases) {
        const MergePose pose = flight::mergePose(c.progress, right, width);
        EXPECT_NEAR(pose.ghostOpacity, c.ghostOpacity, 1e-9) << c.progress;
        EXPECT_NEAR(pose.ghostOffset.x(), c.ghostOffset, 1e-9) << c.progress;
        EXPECT_NEAR(pose.faceOpacity, c.faceOpacity, 1e-9) << c.progress;
        EXPECT_NEAR(pose.faceBlur, c.faceBlur, 1e-9) << c.progress;
        EXPECT_NEAR(pose.faceScale, c.faceScale, 1e-9) << c.progress;
        EXPECT_NEAR(pose.faceOffset.x(), c.faceOffset, 1e-9) << c.progress;
        EXPECT_NEAR(pose.stampOpacity, c.stampOpacity, 1e-9) << c.progress;
        EXPECT_NEAR(pose.stampScale, c.stampScale, 1e-9) << c.progress;
        EXPECT_NEAR(pose.stampOffset.x(), 16, 1e-9) << c.progress;
        EXPECT_EQ(pose.ghostOffset.y(), 0) << c.progress;
    }
}

// Under reduced motion the card fades out while shrinking and the stamp fades in and out in place,
// as without it; nothing moves, blurs or pops, and the ghost never shows.
TEST(MergePose, UnderReducedMotionOnlyFadesAndShrinks)
{
    const QPointF direction(0.99, -0.12);
    for (const double progress : {0.0, 0.3, 0.5, 0.55, 0.7, 0.9, 1.0}) {
        const MergePose full = flight::mergePose(progress, direction, 300);
        const MergePose reduced = flight::mergePose(progress, direction, 300, true);
        EXPECT_EQ(reduced.ghostOpacity, 0) << progress;
        EXPECT_EQ(reduced.faceBlur, 0) << progress;
        EXPECT_EQ(reduced.stampScale, 1) << progress;
        for (const QPointF& offset : {reduced.ghostOffset, reduced.faceOffset, reduced.stampOffset})
            EXPECT_EQ(offset, QPointF()) << progress;
        EXPECT_EQ(reduced.faceOpacity, full.faceOpacity) << progress;
        EXPECT_EQ(reduced.faceScale, full.faceScale) << progress;
        EXPECT_EQ(reduced.stampOpacity, full.stampOpacity) << progress;
    }
    const MergePose done = flight::mergePose(1, direction, 300, true);
    EXPECT_EQ(done.faceOpacity, 0);
    EXPECT_NEAR(done.faceScale, 0.96, 1e-12);
    EXPECT_GT(flight::mergePose(0.6, direction, 300, true).stampOpacity, 0.9);
}

TEST(MergePose, FollowsTheDirectionAndSurvivesNonsense)
{
    // The default direction puts the resting ghost right of the card and a little above it.
    const QPointF direction = flight::mergeDirection(std::nullopt, QRectF(0, 0, 300, 400));
    const MergePose resting = flight::mergePose(0.5, direction, 300);
    EXPECT_NEAR(resting.ghostOffset.x(), 15.84, 1e-9);
    EXPECT_NEAR(resting.ghostOffset.y(), -1.92, 1e-9);

    // Towards where the copy is shown: a unit vector, shorter only when the centres nearly meet.
    const QPointF up = flight::mergeDirection(QRectF(100, -500, 100, 100), QRectF(100, 100, 100, 100));
    EXPECT_NEAR(up.x(), 0, 1e-9);
    EXPECT_NEAR(up.y(), -1, 1e-9);
    const QPointF near = flight::mergeDirection(QRectF(100.5, 100, 100, 100), QRectF(100, 100, 100, 100));
    EXPECT_NEAR(near.x(), 0.5, 1e-9);
    const QPointF endless = flight::mergeDirection(QRectF(qInf(), 0, 100, 100), QRectF(0, 0, 100, 100));
    EXPECT_TRUE(std::isfinite(endless.x()) && std::isfinite(endless.y()));

    // Non-finite input never yields a non-finite pose.
    for (const MergePose& pose : {flight::mergePose(qQNaN(), {1, 0}, 300), flight::mergePose(0.5, {qQNaN(), 1}, 300),
             flight::mergePose(0.5, {1, 0}, qInf())}) {
        for (double value : {pose.ghostOpacity, pose.ghostOffset.x(), pose.ghostOffset.y(), pose.faceScale,
                 pose.faceBlur, pose.faceOpacity, pose.faceOffset.x(), pose.stampScale, pose.stampOpacity})
            EXPECT_TRUE(std::isfinite(value));
    }
}
