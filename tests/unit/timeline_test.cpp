#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <vector>

#include "platform/audio.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"

namespace {

using S = TimelineSegment;

TEST(Timeline, EachTimeRunsTheSegmentWhoseRangeHoldsIt) {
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

// A viewer who watched from the start has seen the cross-fade once its first
// stretch began, and remembers that stretch's start.
TEST(FrameHistory, TheCrossfadeCountsFromItsFirstStretch) {
    auto none = [](double) { return FrameCover::Whole; };
    struct {
        double seconds;
        bool seen;
    } cases[] = {{0.0, false}, {15.99, false}, {16.0, true}, {27.5, true}, {104.0, true}, {115.0, true}};
    for (auto c : cases) {
        FrameHistory history = planFrameHistory(c.seconds, kTimeline, kTimelineStretches, none);
        EXPECT_EQ(history.crossfadeSeen, c.seen) << c.seconds;
        if (c.seen) {
            EXPECT_EQ(history.crossfadeStart, 16.0f) << c.seconds;
        }
    }
    // A table whose fade began before the show counts from the show's start.
    const TimelineStretch early[] = {{-5.0f, 5.0f, S::Crossfade}};
    EXPECT_EQ(planFrameHistory(1.0, early, 1, none).crossfadeStart, 0.0f);
    const TimelineStretch noFade[] = {{0.0f, 5.0f, S::Glow}};
    EXPECT_FALSE(planFrameHistory(4.0, noFade, 1, none).crossfadeSeen);
}

// In a stretch that clears nothing, the frame shows what the viewer's earlier
// frames (60 per second, ending at T) left in the window: they are replayed
// back to one that clears the window or covers all of it.
TEST(FrameHistory, ReplaysTheViewersFramesBackToOneThatLeavesNothingOlder) {
    const TimelineStretch timeline[] = {{0.0f, 1.0f, S::Black}, {2.0f, 3.0f, S::Glow}};
    const double f = kViewerFramePeriod;
    auto whole = [](double) { return FrameCover::Whole; };
    auto part = [](double) { return FrameCover::Part; };
    auto frames = [](std::initializer_list<double> times) {
        std::vector<double> heard;
        for (double t : times) heard.push_back(audio::wholeSampleSeconds(t));
        return heard;
    };
    const double t = 1.05;
    struct {
        const char* what;
        double seconds;
        CoverOfFrame cover;
        std::vector<double> frames;
    } cases[] = {
        {"a frame that clears", 2.5, part, {}},
        {"a frame that covers the window", t, whole, {}},
        {"translucent layers after a cleared stretch", t, part, frames({t - 4 * f, t - 3 * f, t - 2 * f, t - f})},
        {"an opaque frame ends the replay", t,
         [&](double heard) { return heard < t - 2.5 * f ? FrameCover::Whole : FrameCover::Part; },
         frames({t - 3 * f, t - 2 * f, t - f})},
        {"frames that draw nothing are passed over", t,
         [&](double heard) { return heard > t - 2.5 * f ? FrameCover::Nothing : FrameCover::Part; },
         frames({t - 4 * f, t - 3 * f})},
    };
    for (const auto& c : cases) {
        FrameHistory history = planFrameHistory(c.seconds, timeline, 2, c.cover);
        EXPECT_EQ(history.frames, c.frames) << c.what;
        EXPECT_FALSE(history.fromBlack) << c.what;
    }

    // Nothing cleared before the show: its oldest frame lies over black.
    const TimelineStretch late[] = {{1.0f, 2.0f, S::Glow}};
    FrameHistory history = planFrameHistory(0.05, late, 1, part);
    EXPECT_TRUE(history.fromBlack);
    EXPECT_EQ(history.frames, frames({0.05 - 3 * f, 0.05 - 2 * f, 0.05 - f}));
    EXPECT_TRUE(planFrameHistory(0.0, late, 1, part).fromBlack);
    EXPECT_TRUE(planFrameHistory(0.0, late, 1, part).frames.empty());
}

// The show's own break after the black stretch: with layers that let the
// window show through, every frame since the black stretch's last is drawn.
TEST(FrameHistory, TheShowsBreakReplaysFromTheLastBlackFrame) {
    std::vector<double> asked;
    FrameHistory history = planFrameHistory(101.0, kTimeline, kTimelineStretches, [&](double heard) {
        asked.push_back(heard);
        return FrameCover::Part;
    });
    ASSERT_EQ(history.frames.size(), 61u);
    EXPECT_EQ(timelineSegment(float(history.frames.front())), S::Black);
    for (std::size_t i = 1; i < history.frames.size(); ++i) {
        EXPECT_EQ(timelineSegment(float(history.frames[i])), S::None);
        EXPECT_NEAR(history.frames[i] - history.frames[i - 1], kViewerFramePeriod, 1.0 / 44100.0);
        EXPECT_EQ(history.frames[i], audio::wholeSampleSeconds(history.frames[i]));
    }
    // Frames that clear are never asked about.
    EXPECT_EQ(asked.size(), 61u);
}

TEST(FrameHistory, FramesLandOnTheTimesTheAudioClockReports) {
    struct {
        double seconds, heard;
    } cases[] = {
        {16.0, 16.0},
        {100.0 - 1.0 / 60.0, 4409265.0 / 44100.0},
        {0.5 / 44100.0, 1.0 / 44100.0},
        {0.49 / 44100.0, 0.0},
        {-1.0, 0.0},
    };
    for (auto c : cases) EXPECT_EQ(audio::wholeSampleSeconds(c.seconds), c.heard) << c.seconds;
}

// A time that lies half way between two samples (every whole millisecond
// ending in 5) lands on one sample however its double was reached: typed in,
// or a paused time plus bars and beats.
TEST(FrameHistory, AHalfwayTimeLandsOnOneSampleWhateverTheSum) {
    struct {
        double typed, summed;
    } cases[] = {
        {18.615, 17.175 + 1.92 - 0.48},
        {18.615, 16.695 + 1.92},
        {0.005, 0.1 - 0.095},
        {131.995, 132.475 - 0.48},
    };
    for (auto c : cases) {
        EXPECT_EQ(audio::sampleByteAt(c.typed), audio::sampleByteAt(c.summed)) << c.typed;
        EXPECT_EQ(audio::sampleByteAt(c.typed), (std::uint64_t(c.typed * 1000 + 0.5) * 441 + 5) / 10 * 4) << c.typed;
    }
}

}  // namespace
