#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <vector>

#include "render/frame_history.h"
#include "render/frame_renderer.h"

namespace {

TEST(Timeline, EachTimeRunsTheSegmentWhoseRangeHoldsIt) {
    using S = TimelineSegment;
    struct {
        float seconds;
        S segment;
    } cases[] = {
        {-0.01f, S::None},      {0.0f, S::Glow},         {15.99f, S::Glow},      {16.0f, S::Crossfade},
        {28.99f, S::Crossfade}, {29.0f, S::Black},       {99.99f, S::Black},     {100.0f, S::None},
        {103.0f, S::None},      {106.99f, S::None},      {107.0f, S::Glow},      {109.99f, S::Glow},
        {110.0f, S::Crossfade}, {125.0f, S::Crossfade},  {139.99f, S::Crossfade}, {140.0f, S::None},
        {1e9f, S::None},        {std::numeric_limits<float>::quiet_NaN(), S::None},
    };
    for (auto c : cases) EXPECT_EQ(timelineSegment(c.seconds), c.segment) << c.seconds;
    // The float just below a bound stays in the earlier segment.
    EXPECT_EQ(timelineSegment(std::nextafter(16.0f, 0.0f)), S::Glow);
    EXPECT_EQ(timelineSegment(std::nextafter(29.0f, 0.0f)), S::Crossfade);
}

// Before drawing at T, a tool draws the frames whose traces T shows: the first
// cross-fade frame (the fade's progress counts from it) and, inside a stretch
// that clears nothing, the last frame before that stretch.
TEST(FrameHistory, NamesTheEarlierFramesThatTheFrameShows) {
    const double before100 = 100.0 - 1.0 / 60.0, before140 = 140.0 - 1.0 / 60.0;
    struct {
        double seconds;
        std::vector<double> history;
    } cases[] = {
        {0.0, {}},
        {15.99, {}},
        {16.0, {}},  // the first cross-fade frame remembers itself
        {16.01, {16.0}},
        {27.5, {16.0}},
        {50.0, {16.0}},
        {99.99, {16.0}},
        {100.0, {16.0, before100}},
        {104.0, {16.0, before100}},
        {106.99, {16.0, before100}},
        {107.0, {16.0}},
        {115.0, {16.0}},
        {140.0, {16.0, before140}},
        {1000.0, {16.0, before140}},
        {-1.0, {}},  // nothing was drawn before the show
    };
    for (const auto& c : cases) EXPECT_EQ(historyFrameTimes(c.seconds), c.history) << c.seconds;
}

// The rule follows the timeline's own stretches, whatever they are.
TEST(FrameHistory, AgreesWithTheTimelineAtEveryTime) {
    for (double t = 0.0; t < 150.0; t += 0.25) {
        std::vector<double> history = historyFrameTimes(t);
        for (std::size_t i = 1; i < history.size(); ++i) EXPECT_LT(history[i - 1], history[i]) << t;
        bool afterFade = false;
        for (const TimelineStretch& s : kTimeline)
            if (s.segment == TimelineSegment::Crossfade && t > s.start) afterFade = true;
        bool uncleared = timelineSegment(float(t)) == TimelineSegment::None;
        ASSERT_EQ(history.size(), std::size_t(afterFade) + std::size_t(uncleared)) << t;
        if (uncleared) {
            double last = history.back();
            // The last cleared frame: in a stretch that draws, and no drawn stretch between it and t.
            EXPECT_NE(timelineSegment(float(last)), TimelineSegment::None) << t;
            for (const TimelineStretch& s : kTimeline) EXPECT_FALSE(s.start > last && s.start <= t) << t;
        }
    }
}

TEST(FrameHistory, DrawsEachFrameAtTheTimeTheAudioClockReports) {
    struct {
        double seconds, heard;
    } cases[] = {
        {16.0, 16.0},
        {100.0 - 1.0 / 60.0, 4409265.0 / 44100.0},
        {0.5 / 44100.0, 1.0 / 44100.0},
        {0.49 / 44100.0, 0.0},
    };
    for (auto c : cases) EXPECT_EQ(wholeSampleSeconds(c.seconds), c.heard) << c.seconds;
}

}  // namespace
