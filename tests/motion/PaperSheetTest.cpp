#include "motion/PaperSheet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace paper;

namespace {

// The signed area of a triangle of the flat sheet, seen from +z: positive when counter-clockwise.
float area(const SheetMesh& mesh, const std::vector<std::uint16_t>& list, std::size_t first)
{
    const QVector3D a = mesh.positions[list[first]];
    const QVector3D b = mesh.positions[list[first + 1]];
    const QVector3D c = mesh.positions[list[first + 2]];
    return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
}

} // namespace

TEST(SeededGenerator, DrawsTheSplitMix64SequenceAndItsDerivedDraws)
{
    SeededGenerator zero(0);
    EXPECT_EQ(zero.next(), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(zero.next(), 0x6E789E6AA1B965F4ull);

    SeededGenerator a(42);
    SeededGenerator b(42);
    for (int draw = 0; draw < 2000; ++draw) {
        const float value = a.uniform(-0.3f, 0.3f);
        EXPECT_EQ(value, b.uniform(-0.3f, 0.3f));
        EXPECT_GE(value, -0.3f);
        EXPECT_LE(value, 0.3f);
    }
    // A coin is bit 17 of one draw.
    SeededGenerator coins(7);
    SeededGenerator raw(7);
    for (int draw = 0; draw < 64; ++draw)
        EXPECT_EQ(coins.coin(), (raw.next() & (1ull << 17)) == 0);
    // Uniform takes the low 32 bits of a draw and scales it to 2^24 + 1 steps.
    SeededGenerator uniform(3);
    SeededGenerator bits(3);
    const std::uint64_t product = std::uint64_t(std::uint32_t(bits.next())) * ((1ull << 24) + 1);
    if (std::uint32_t(product) >= 16'776'961u) // not redrawn
        EXPECT_EQ(uniform.uniform(0, 1), float(product >> 32) * 0x1p-24f);
}

TEST(PaperSheet, HasAboutSquareCellsWithinTheLimitsOfItsIndices)
{
    const struct {
        double width;
        double height;
        int rows;
    } cases[] = {
        {300, 200, 5}, // 4.67 rounds to 5
        {200, 300, 11}, // 10.5 rounds away from zero
        {250, 250, 7},
        {300, 100, 5}, // the fewest rows
        {1, 100'000, maximumRows}, // far taller than 16-bit indices reach at this grid: clamped
        {1e-30, 1e30, maximumRows}, // a quotient past any float
    };
    for (const auto& c : cases) {
        const std::optional<SheetMesh> mesh = sheetMesh(1, c.width, c.height);
        ASSERT_TRUE(mesh) << c.width << "x" << c.height;
        EXPECT_EQ(mesh->rows, c.rows) << c.width << "x" << c.height;
        EXPECT_EQ(mesh->positions.size(), std::size_t(8 * (c.rows + 1)));
        EXPECT_EQ(mesh->texture.size(), mesh->positions.size());
        EXPECT_EQ(mesh->front.size(), std::size_t(7 * c.rows * 2 * 3));
        EXPECT_EQ(mesh->back.size(), mesh->front.size());
        for (const std::uint16_t index : mesh->front)
            ASSERT_LT(index, mesh->positions.size());
    }
    EXPECT_EQ(sheetMesh(1, 300, 200)->positions.size(), 48u);
    EXPECT_EQ(sheetMesh(1, 250, 250)->front.size() / 3, 98u);
    EXPECT_EQ(sheetMesh(1, 300, 200)->radius, 50.0f);
}

TEST(PaperSheet, RefusesACardOfNoOrEndlessSize)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double width;
        double height;
    } cases[] = {{0, 200}, {300, 0}, {-300, 200}, {nan, 200}, {300, nan}, {inf, 200}, {300, inf}, {1e-50, 200},
        {1e300, 200}};
    for (const auto& c : cases) {
        EXPECT_FALSE(sheetMesh(1, c.width, c.height)) << c.width << "x" << c.height;
        EXPECT_FALSE(rowsFor(c.width, c.height)) << c.width << "x" << c.height;
    }
}

TEST(PaperSheet, KeepsItsOutlineAndJittersOnlyTheInside)
{
    const double width = 200;
    const double height = 300;
    const SheetMesh mesh = *sheetMesh(0xDEADBEEF, width, height);
    const int R = mesh.rows;
    for (int r = 0; r <= R; ++r) {
        for (int c = 0; c < 8; ++c) {
            const std::size_t index = std::size_t(8 * r + c);
            const QVector2D uv = mesh.texture[index];
            const QVector3D p = mesh.positions[index];
            if (c == 0)
                EXPECT_EQ(uv.x(), 0.0f);
            if (c == 7)
                EXPECT_EQ(uv.x(), 1.0f);
            if (r == 0)
                EXPECT_EQ(uv.y(), 0.0f);
            if (r == R)
                EXPECT_EQ(uv.y(), 1.0f);
            EXPECT_NEAR(uv.x(), c / 7.0f, 0.3f / 7 + 1e-6f);
            EXPECT_NEAR(uv.y(), float(r) / R, 0.3f / R + 1e-6f);
            EXPECT_FLOAT_EQ(p.x(), (uv.x() - 0.5f) * float(width));
            EXPECT_FLOAT_EQ(p.y(), (0.5f - uv.y()) * float(height));
            EXPECT_GE(p.z(), -1.0f);
            EXPECT_LE(p.z(), 1.0f);
        }
    }
    // The front faces the viewer, the back away from it.
    for (std::size_t first = 0; first < mesh.front.size(); first += 3) {
        EXPECT_GT(area(mesh, mesh.front, first), 0) << first;
        EXPECT_LT(area(mesh, mesh.back, first), 0) << first;
    }
}

TEST(PaperSheet, OneSeedAlwaysGivesOneSheet)
{
    const SheetMesh first = *sheetMesh(12345, 380, 460);
    const SheetMesh again = *sheetMesh(12345, 380, 460);
    const SheetMesh other = *sheetMesh(12346, 380, 460);
    EXPECT_EQ(first.positions, again.positions);
    EXPECT_EQ(first.texture, again.texture);
    EXPECT_EQ(first.front, again.front);
    EXPECT_EQ(first.back, again.back);
    EXPECT_NE(first.positions, other.positions);
    EXPECT_NE(first.front, other.front);
}

TEST(PaperSheet, BendsFromAFlatCardIntoABall)
{
    const SheetMesh mesh = *sheetMesh(9, 300, 200);
    const float radius = mesh.radius;
    for (const QVector3D& stored : mesh.positions) {
        EXPECT_EQ(bend(stored, radius, 0), QVector3D(stored.x(), stored.y(), 0));
        // Fully crumpled: on a sphere of the sheet's radius behind the centre, folds of up to 0.32
        // of it, and never more than 0.92 pi round from its front.
        const QVector3D ball = bend(stored, radius, 1) - QVector3D(0, 0, -radius);
        EXPECT_LE(ball.length(), 1.32f * radius + 1e-3f);
        const float angle = std::acos(std::clamp(ball.normalized().z(), -1.0f, 1.0f));
        EXPECT_LE(angle, 0.92f * std::numbers::pi_v<float> + 1e-4f);
        EXPECT_TRUE(std::isfinite(bend(stored, radius, 1e-9f).length()));
    }
    // A point at the very centre keeps its place whatever the crumple, moved only by its fold.
    for (const float amount : {0.0f, 0.3f, 1.0f}) {
        const QVector3D centre = bend(QVector3D(0.00005f, 0, 0.5f), 40, amount);
        EXPECT_NEAR(centre.x(), 0, 1e-4f) << amount;
        EXPECT_EQ(centre.y(), 0) << amount;
        EXPECT_NEAR(centre.z(), 0.5f * 0.32f * 40 * amount, 1e-4f) << amount;
    }
    EXPECT_NEAR(bend(QVector3D(0, 0, 0.5f), 40, 1).distanceToPoint(QVector3D(0, 0, 0.5f * 0.32f * 40)), 0, 1e-4f);
    // A sheet without radius stays flat rather than divide by nothing.
    EXPECT_EQ(bend(QVector3D(10, 20, 1), 0, 1), QVector3D(10, 20, 0));
}

TEST(PaperSheetGeometry, HandsTheSheetToTheRendererOrNothing)
{
    PaperSheetGeometry geometry;
    // Without a sheet it still has its vertex layout: the renderer divides by the stride.
    EXPECT_EQ(geometry.stride(), 32);
    EXPECT_TRUE(geometry.vertexData().isEmpty());
    geometry.setSeed("18446744073709551615");
    geometry.setSheetWidth(300);
    geometry.setSheetHeight(200);
    EXPECT_TRUE(geometry.built());
    EXPECT_EQ(geometry.seed(), "18446744073709551615");
    EXPECT_EQ(geometry.radius(), 50.0f);
    EXPECT_EQ(geometry.stride(), 32);
    EXPECT_EQ(geometry.vertexData().size(), 48 * 32);
    EXPECT_EQ(geometry.indexData().size(), 2 * 70 * 3 * 2);
    EXPECT_EQ(geometry.subsetCount(), 2);
    EXPECT_EQ(geometry.subsetOffset(1), 70 * 3);
    // The vertices are the mesh's, in order.
    const SheetMesh mesh = *sheetMesh(18446744073709551615ull, 300, 200);
    const auto* stored = reinterpret_cast<const float*>(geometry.vertexData().constData());
    EXPECT_EQ(QVector3D(stored[8], stored[9], stored[10]), mesh.positions[1]);
    EXPECT_EQ(QVector2D(stored[14], stored[15]), mesh.texture[1]);

    geometry.setSheetWidth(0);
    EXPECT_FALSE(geometry.built());
    EXPECT_TRUE(geometry.vertexData().isEmpty());
    EXPECT_EQ(geometry.subsetCount(), 0);
    EXPECT_EQ(geometry.stride(), 32);
}
