#include <gtest/gtest.h>

#include <limits>

#include "studio/transport.h"
#include "sync/music.h"

namespace {

// A beat is 8 rows (0.48 s), a bar 32 rows (1.92 s), at 50/3 rows a second.
TEST(Transport, StepsByRowsAndClampsAtBothEnds) {
    Transport transport(125.0);
    struct {
        double from;
        int rows;
        double to;
    } cases[] = {
        {10.0, kRowsPerBeat, 10.48},
        {10.0, -kRowsPerBeat, 9.52},
        {10.0, kRowsPerBar, 11.92},
        {20.0, -8 * kRowsPerBar, 4.64},
        {0.2, -kRowsPerBeat, 0.0},
        {124.9, kRowsPerBar, 125.0},
        {125.0, kRowsPerBeat, 125.0},
        {0.0, -8 * kRowsPerBar, 0.0},
    };
    for (auto c : cases) EXPECT_NEAR(transport.stepped(c.from, c.rows), c.to, 1e-9) << c.from << " " << c.rows;
    EXPECT_EQ(transport.clamp(-3.0), 0.0);
    EXPECT_EQ(transport.clamp(1e9), 125.0);
    EXPECT_EQ(transport.clamp(std::numeric_limits<double>::quiet_NaN()), 0.0);
}

// Beat and bar steps land on their grid: from between two lines the first
// step goes to the next line in its direction; a time a hair off a line (a
// sum of doubles) counts as on it.
TEST(Transport, GridStepsLandOnTheGrid) {
    Transport transport(132.48);
    struct {
        double from;
        int steps, unitRows;
        double to;
    } cases[] = {
        {20.0, 1, kRowsPerBeat, 20.16},               // between beats 41 and 42
        {20.0, -1, kRowsPerBeat, 19.68},
        {20.16, 1, kRowsPerBeat, 20.64},              // on a beat
        {20.16 + 1e-12, 1, kRowsPerBeat, 20.64},
        {20.16 - 1e-12, -1, kRowsPerBeat, 19.68},
        {20.16, 1, kRowsPerBar, 21.12},               // bar 10.5 -> 11
        {20.0, 8, kRowsPerBar, 34.56},                // bar 10.4 -> 11, then 7 more
        {20.0, -8, kRowsPerBar, 5.76},                // bar 10.4 -> 10, then 7 back
        {0.1, -1, kRowsPerBeat, 0.0},
        {132.3, 1, kRowsPerBeat, 132.48},             // held at the end
        {132.48, 1, kRowsPerBeat, 132.48},
        {16.1, 1, 6, 16.2},                           // another grid: 6 rows, 0.36 s
    };
    for (auto c : cases)
        EXPECT_NEAR(transport.gridStepped(c.from, c.steps, c.unitRows), c.to, 1e-9)
            << c.from << " " << c.steps << " x " << c.unitRows;
}

// Frames are the viewer's 60 Hz frames; boundaries are the next or previous
// one strictly beyond the time, then the ends.
TEST(Transport, FrameAndBoundarySteps) {
    Transport transport(132.48);
    EXPECT_NEAR(transport.frameStepped(20.0, 1), 20.0 + 1.0 / 60.0, 1e-12);
    EXPECT_NEAR(transport.frameStepped(20.0, -3), 20.0 - 3.0 / 60.0, 1e-12);
    EXPECT_EQ(transport.frameStepped(0.01, -1), 0.0);
    EXPECT_EQ(transport.frameStepped(132.47, 1), 132.48);

    const std::vector<double> bounds = {0, 16, 29, 100, 107, 110, 140};
    struct {
        double from;
        int direction;
        double to;
    } cases[] = {
        {20.0, 1, 29.0}, {20.0, -1, 16.0}, {16.0, 1, 29.0}, {16.0, -1, 0.0},
        {16.0 + 1e-9, -1, 0.0}, {110.0, 1, 132.48},  // 140 lies past the end: held there
        {132.48, 1, 132.48}, {0.0, -1, 0.0},
    };
    for (auto c : cases)
        EXPECT_DOUBLE_EQ(transport.boundaryStepped(c.from, c.direction, bounds), c.to) << c.from << " " << c.direction;
}

TEST(Transport, LoopsBetweenInAndOutOnlyWhenOn) {
    Transport transport(125.0);
    double target = -1.0;
    transport.setLoopIn(20.0);
    transport.setLoopOut(24.0);
    EXPECT_FALSE(transport.loopWrap(23.9, 24.1, target)) << "looping is off";
    transport.toggleLooping();
    ASSERT_TRUE(transport.loopActive());
    struct {
        double previous, now;
        bool wraps;
    } cases[] = {
        {23.9, 24.1, true},   // crossed the out point
        {23.9, 24.0, true},   // reached it
        {24.0, 24.02, true},  // played on from it (a session resumed there)
        {20.0, 23.99, false}, // still inside
        {25.0, 26.0, false},  // a seek past the loop is not pulled back
        {10.0, 12.0, false},  // before it
    };
    for (auto c : cases) {
        target = -1.0;
        EXPECT_EQ(transport.loopWrap(c.previous, c.now, target), c.wraps) << c.previous << " -> " << c.now;
        if (c.wraps) {
            EXPECT_EQ(target, 20.0);
        }
    }
    transport.toggleLooping();
    EXPECT_FALSE(transport.loopWrap(23.9, 24.1, target));
}

// A step that lands on the loop's out point has reached it, as playback that
// gets there does: it goes to the in point. Anywhere else a seek stays put.
TEST(Transport, ASeekOntoTheLoopsEndWrapsLikePlayback) {
    Transport transport(125.0);
    transport.setLoopIn(20.0);
    transport.setLoopOut(20.0 + 4 * kRowsPerBeat / kRowsPerSecond);  // four beats
    EXPECT_EQ(transport.seekTarget(transport.stepped(transport.loopEnd(), 0)), transport.loopEnd()) << "looping off";
    transport.toggleLooping();
    double from = 20.0;
    for (int beat = 1; beat < 4; ++beat) from = transport.seekTarget(transport.stepped(from, kRowsPerBeat));
    EXPECT_NEAR(from, 20.0 + 3 * 0.48, 1e-9);
    EXPECT_EQ(transport.seekTarget(transport.stepped(from, kRowsPerBeat)), 20.0) << "the fourth beat is the out point";
    EXPECT_EQ(transport.seekTarget(transport.loopEnd() + 1.0 / 44100.0), transport.loopEnd() + 1.0 / 44100.0);
    EXPECT_EQ(transport.seekTarget(-1.0), 0.0);
}

TEST(Transport, ALoopNeedsTwoDistinctPointsInEitherOrder) {
    Transport transport(125.0);
    transport.toggleLooping();
    double target = -1.0;
    transport.setLoopOut(30.0);
    EXPECT_FALSE(transport.loopActive()) << "no in point yet";
    transport.setLoopIn(40.0);  // set after the out point: the range is 30..40
    ASSERT_TRUE(transport.loopActive());
    EXPECT_EQ(transport.loopStart(), 30.0);
    EXPECT_EQ(transport.loopEnd(), 40.0);
    EXPECT_TRUE(transport.loopWrap(39.9, 40.2, target));
    EXPECT_EQ(target, 30.0);
    transport.setLoopOut(40.0);
    EXPECT_FALSE(transport.loopActive()) << "an empty range";
    transport.setLoopIn(200.0);  // clamped to the end
    transport.setLoopOut(100.0);
    EXPECT_EQ(transport.loopEnd(), 125.0);
    // A shorter soundtrack pulls the end and the loop's points in with it.
    transport.setEndSeconds(90.0);
    EXPECT_EQ(transport.stepped(89.9, kRowsPerBar), 90.0);
    EXPECT_EQ(transport.loopStart(), 90.0);
    EXPECT_EQ(transport.loopEnd(), 90.0);
    EXPECT_FALSE(transport.loopActive());
}

}  // namespace
