/*
 * Checks that the display mode list is not empty, that each mode has a positive size at 32 bits
 * per pixel, and that one mode matches the desktop size; the test is skipped without a display.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/display.h"

// Runs on the virtual X server of the test run (24-bit deep).
TEST(DisplayModesTest, ListsThePrimaryOutputWithThirtyTwoBitPixels) {
    int width = 0;
    int height = 0;
    if (!desktopSize(width, height)) GTEST_SKIP() << "no display";
    std::vector<DisplayMode> modes = displayModes();
    ASSERT_FALSE(modes.empty());
    for (const DisplayMode& mode : modes) {
        EXPECT_GT(mode.width, 0);
        EXPECT_GT(mode.height, 0);
        EXPECT_EQ(mode.bitsPerPixel, 32);
    }
    bool desktopListed = std::any_of(modes.begin(), modes.end(),
                                     [&](const DisplayMode& mode) { return mode.width == width && mode.height == height; });
    EXPECT_TRUE(desktopListed);
}
