#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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

}  // namespace
