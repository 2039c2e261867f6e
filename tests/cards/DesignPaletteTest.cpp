/*
 * Pins the program's colours: project indexes wrap round a palette of eight, the accent turns on
 * the dark flag, and a kind's tint asked for by name matches that of its FileKind, unknown names
 * taking the tint of other.
 */
#include "cards/DesignPalette.h"
#include "TestSupport.h"

#include <climits>

#include <gtest/gtest.h>

TEST(DesignPalette, ProjectColorWrapsAnyIndexIntoTheEightColours)
{
    ASSERT_EQ(design::projectPalette().size(), 8);
    EXPECT_EQ(design::projectColor(0), QColor::fromRgbF(0.50f, 0.47f, 0.87f));
    EXPECT_EQ(design::projectColor(7), QColor::fromRgbF(0.45f, 0.45f, 0.50f));
    // A bare remainder would not do for negative indexes: in C++ -9 % 8 is -1, while the entry
    // expected is 7.
    const struct
    {
        int index;
        int entry;
    } cases[] = {{8, 0}, {9, 1}, {16, 0}, {-8, 0}, {-1, 7}, {-9, 7}, {INT_MAX, INT_MAX % 8}, {INT_MIN, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(design::projectColor(c.index), design::projectPalette()[c.entry]) << c.index;
}

// The program's own accent, apart from the desktop's: orange-brown on light, orange on dark.
TEST(DesignPalette, AccentFollowsTheAppearance)
{
    EXPECT_EQ(design::designAccent(false), QColor::fromRgbF(0.70f, 0.33f, 0.0f));
    EXPECT_EQ(design::designAccent(true), QColor(255, 159, 10));
    EXPECT_EQ(DesignColors::kindTint("image"), design::kindTint(FileKind::image));
    EXPECT_EQ(DesignColors::kindTint("no such kind"), design::kindTint(FileKind::other));
}
