/*
 * Checks the launch rules as plain functions of their inputs, with no window or tray involved. Two
 * tables run through every combination of the flags, one for starting quietly and one for quitting
 * with the last window. A third test covers finding the autostart flag in an argument list.
 */
#include "shell/LaunchDecision.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

TEST(LaunchDecision, OnlyALoginLaunchWithTheTrayIconOnAndATrayStaysQuiet)
{
    const struct
    {
        bool autostart, showInMenuBar, trayAvailable, quiet;
    } cases[] = {
        {false, false, false, false},
        {false, false, true, false},
        {false, true, false, false},
        {false, true, true, false},
        {true, false, false, false},
        {true, false, true, false},
        // No tray to show the icon: an invisible program is worse than a window.
        {true, true, false, false},
        {true, true, true, true},
    };
    // A failure prints the flags run together in column order, such as truetruefalse for the row
    // without a tray.
    for (const auto& c : cases)
        EXPECT_EQ(launch::isQuietStart(c.autostart, c.showInMenuBar, c.trayAvailable), c.quiet)
            << c.autostart << c.showInMenuBar << c.trayAvailable;
}

TEST(LaunchDecision, ClosingTheLastWindowQuitsUnlessTheTrayIconKeepsTheProgramReachable)
{
    const struct
    {
        bool showInMenuBar, trayAvailable, quits;
    } cases[] = {
        {false, false, true},
        {false, true, true},
        {true, false, true},
        {true, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(launch::quitsOnLastWindowClosed(c.showInMenuBar, c.trayAvailable), c.quits)
            << c.showInMenuBar << c.trayAvailable;
}

TEST(LaunchDecision, TheAutostartFlagIsAnArgumentAfterTheProgram)
{
    EXPECT_TRUE(launch::isAutostart({"/usr/bin/varnholt", "--autostart"}));
    EXPECT_TRUE(launch::isAutostart({"varnholt", "-platform", "xcb", "--autostart"}));
    EXPECT_FALSE(launch::isAutostart({"varnholt"}));
    // The first element counts as the program's name, so the flag is not looked for there.
    EXPECT_FALSE(launch::isAutostart({"--autostart"}));
    // The whole argument has to match.
    EXPECT_FALSE(launch::isAutostart({"varnholt", "--autostart=no"}));
}
