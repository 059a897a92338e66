// The HUD's figures as text: clock, sync row, bar.beat, frame rate.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "studio/hud_text.h"

namespace {

// NaN is expected to format as zero in every formatter below, while infinity only has to produce
// some text.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(HudText, Clock) {
    struct Case {
        double seconds;
        const char* text;
    };
    // The expected text rounds to the millisecond before the minutes are split off, so 59.9996
    // carries into 1:00.000. Negative times clamp to zero, minutes are not padded, and seconds
    // always take two digits.
    const Case cases[] = {
        {0.0, "0:00.000"},       {104.0, "1:44.000"},     {125.0, "2:05.000"},
        {0.0005, "0:00.001"},    {0.00049, "0:00.000"},   {59.9996, "1:00.000"},  // never "0:60.000"
        {59.999, "0:59.999"},    {119.9999, "2:00.000"},  {61.25, "1:01.250"},
        {600.5, "10:00.500"},    {-3.0, "0:00.000"},      {-0.0004, "0:00.000"},
        {kNaN, "0:00.000"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatClock(c.seconds), c.text) << c.seconds;
    EXPECT_FALSE(formatClock(kInfinity).empty());
}

TEST(HudText, RowAndBarBeat) {
    struct Case {
        double row;
        const char* row_text;
        const char* bar_beat;
    };
    // Rows truncate. The default grid has 8 rows a beat and 4 beats a bar, both counted from 1. So
    // 31.5 is beat 3, giving bar 1 beat 4, and 104·50/3 ≈ 1733.3 is beat 216, giving bar 55 beat
    // 1.
    const Case cases[] = {
        {0.0, "0", "1.1"},       {7.99, "7", "1.1"},        {8.0, "8", "1.2"},
        {31.5, "31", "1.4"},     {32.0, "32", "2.1"},       {104.0 * 50.0 / 3.0, "1733", "55.1"},
        {2083.3, "2083", "66.1"}, {-5.0, "0", "1.1"},       {kNaN, "0", "1.1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatRow(c.row), c.row_text) << c.row;
        EXPECT_EQ(formatBarBeat(c.row), c.bar_beat) << c.row;
    }
    // Another grid: 6 rows a beat, 3 beats a bar.
    EXPECT_EQ(formatBarBeat(5.9, 6, 3), "1.1");
    EXPECT_EQ(formatBarBeat(6.0, 6, 3), "1.2");
    // 18 rows make three beats of 6, which is one full 3-beat bar, so the text is bar 2 beat 1.
    EXPECT_EQ(formatBarBeat(18.0, 6, 3), "2.1");
}

TEST(HudText, FrameRate) {
    struct Case {
        double value;
        const char* fps;
        const char* ms;
        const char* passMs;
    };
    // One value feeds all three formats: fps keeps one decimal, frame ms rounds to a whole number
    // (412.6 gives 413) and pass ms keeps two decimals. Negative values read as zero.
    const Case cases[] = {
        {59.94, "59.9 fps", "60 ms", "59.94 ms"}, {0.0, "0.0 fps", "0 ms", "0.00 ms"},
        {2.45, "2.5 fps", "2 ms", "2.45 ms"},     {412.6, "412.6 fps", "413 ms", "412.60 ms"},
        {-1.0, "0.0 fps", "0 ms", "0.00 ms"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatFps(c.value), c.fps) << c.value;
        EXPECT_EQ(formatFrameMs(c.value), c.ms) << c.value;
        EXPECT_EQ(formatPassMs(c.value), c.passMs) << c.value;
    }
}

}  // namespace
