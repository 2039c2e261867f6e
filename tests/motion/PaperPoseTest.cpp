#include "motion/PaperSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace paper;

namespace {

// A full-size card at (100, 500) thrown to a Trash of 60 × 44 at (980, 740): centres (250, 600) and
// (1010, 762), so dx 760 and dy 162; the sheet's radius is 50 and the ball ends at 0.9 × 44 / 100.
const QRectF card(100, 500, 300, 200);
const QRectF trash(980, 740, 60, 44);

} // namespace

TEST(PaperPose, CrumplesThenArcsShrinksAndFadesIntoTheTrash)
{
    const paper::Flight flight = *flightFor(card, trash, 77);
    EXPECT_FALSE(flight.compact);
    EXPECT_EQ(flight.radius, 50.0f);
    EXPECT_EQ(flight.spin, 1.0f);
    const double endScale = 0.9 * 44 / 100;
    const struct {
        double p;
        float amount;
        QPointF at; // in the layer's points, y down
        double scale; // 0: where it is not checked
        float opacity;
    } cases[] = {
        {0, 0, {250, 600}, 1, 1},
        // Crumpling, still on the card until 0.14.
        {0.14, 0.1225f * 2.3f, {250, 600}, 1, 1},
        {0.4, 1, {}, 0, 1}, // fully crumpled
        // Half way along its travel: g = 0.4, the arc's control point (190, -90) off the start.
        {0.57, 1, {250 + 0.48 * 190 + 0.16 * 760, 600 + 0.48 * -90 + 0.16 * 162}, 1 + (endScale - 1) * 0.5, 1},
        // Fading over the last eighth of the travel.
        {0.14 + 0.86 * 0.94, 1, {}, 0, 0.5f},
        {1, 1, {1010, 762}, endScale, 0},
    };
    for (const auto& c : cases) {
        const PaperPose pose = paper::pose(flight, c.p);
        EXPECT_NEAR(pose.amount, c.amount, 1e-5) << c.p;
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-5) << c.p;
        if (c.scale == 0)
            continue;
        EXPECT_NEAR(pose.position.x(), c.at.x(), 1e-3) << c.p;
        EXPECT_NEAR(pose.position.y(), -c.at.y(), 1e-3) << c.p;
        EXPECT_EQ(pose.position.z(), 0) << c.p;
        EXPECT_NEAR(pose.scale, c.scale, 1e-5) << c.p;
    }
    // Flat and upright on the card at the start; at the end turned 396 degrees about its tumble axis
    // on top of its twist.
    EXPECT_TRUE(qFuzzyCompare(paper::pose(flight, 0).rotation, QQuaternion()));
    const QQuaternion end = QQuaternion::fromAxisAndAngle(flight.tumbleAxis, 396)
        * QQuaternion::fromAxisAndAngle(QVector3D(0, 0, 1), -0.35f * 180 / std::numbers::pi_v<float>);
    EXPECT_TRUE(qFuzzyCompare(paper::pose(flight, 1).rotation, end));
    // Beyond either end, or no number at all, it stays at that end.
    EXPECT_EQ(paper::pose(flight, 1.3).position, paper::pose(flight, 1).position);
    EXPECT_EQ(paper::pose(flight, std::numeric_limits<double>::quiet_NaN()).position, paper::pose(flight, 0).position);
}

TEST(PaperPose, ArcsAndTurnsByWhereTheTrashIs)
{
    const struct {
        const char* what;
        QRectF card;
        QRectF target;
        float spin;
        bool compact;
        double controlY; // the arc's control point above the card's centre, at its middle (g = 0.5)
    } cases[] = {
        {"to the right and below", card, trash, 1, false, -90},
        {"straight above", card, QRectF(220, 100, 60, 44), 1, false, 0.9 * (122 - 600) - 90},
        {"to the left", card, QRectF(0, 600, 40, 40), -1, false, -90},
        {"a compact card", QRectF(100, 500, 219, 200), trash, 1, true, -50},
        {"a card exactly 220 wide", QRectF(100, 500, 220, 200), trash, 1, false, -90},
    };
    for (const auto& c : cases) {
        const paper::Flight flight = *flightFor(c.card, c.target, 1);
        EXPECT_EQ(flight.spin, c.spin) << c.what;
        EXPECT_EQ(flight.compact, c.compact) << c.what;
        // g = 0.5 where t² (2.2 - 1.2 t) = 0.5.
        double t = 0.5;
        for (int step = 0; step < 60; ++step)
            t -= (t * t * (2.2 - 1.2 * t) - 0.5) / (4.4 * t - 3.6 * t * t);
        const PaperPose pose = paper::pose(flight, 0.14 + 0.86 * t);
        const double dy = c.target.center().y() - c.card.center().y();
        const double expectedY = c.card.center().y() + 0.5 * c.controlY + 0.25 * dy;
        EXPECT_NEAR(-pose.position.y(), expectedY, 1e-2) << c.what;
    }
    // The tumble's axis is mostly upright, and one seed always gives the same one.
    const paper::Flight one = *flightFor(card, trash, 5);
    EXPECT_NEAR(one.tumbleAxis.length(), 1, 1e-6);
    EXPECT_GT(one.tumbleAxis.y(), 0.8);
    EXPECT_EQ(flightFor(card, trash, 5)->tumbleAxis, one.tumbleAxis);
    EXPECT_NE(flightFor(card, trash, 6)->tumbleAxis, one.tumbleAxis);
}

TEST(PaperPose, AFlightWithoutASizeOrAPlaceIsRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QRectF cases[][2] = {
        {QRectF(100, 500, 0, 200), trash},
        {QRectF(100, 500, 300, 0), trash},
        {QRectF(100, 500, nan, 200), trash},
        {QRectF(nan, 500, 300, 200), trash},
        {card, QRectF(980, 740, 0, 0)},
        {card, QRectF(980, 740, inf, 44)},
        {card, QRectF(inf, 740, 60, 44)},
        {card, QRectF(980, 740, 60, -44)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(flightFor(c[0], c[1], 1)) << c[0].width() << " " << c[1].width();
}

TEST(PaperPose, AReturnRunsTheThrowBackwardsEasedAtBothEnds)
{
    const struct {
        double elapsed;
        double progress;
    } cases[] = {{0, 1}, {0.25, 1 - 0.0625 * 2.5}, {0.5, 0.5}, {1, 0}, {1.5, 0}, {-1, 1}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(returnProgress(c.elapsed), c.progress) << c.elapsed;
}
