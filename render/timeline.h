#pragma once

#include <cstddef>

// The show's timeline, by music time in seconds. Each stretch includes its
// lower bound and excludes its upper one.
enum class TimelineSegment {
    None,       // t < 0, 100 <= t < 107, t >= 140: only the layers, over the uncleared window
    Glow,       // 0 <= t < 16 and 107 <= t < 110: the glowing model
    Crossfade,  // 16 <= t < 29 and 110 <= t < 140: the glowing model fades into its line drawing
    Black,      // 29 <= t < 100: a black window under the layers
};

struct TimelineStretch {
    float start;  // included
    float end;    // excluded
    TimelineSegment segment;
};

// Every stretch that draws something before the layers, in time order. A time
// that no stretch holds is None.
inline constexpr TimelineStretch kTimeline[] = {
    {0.0f, 16.0f, TimelineSegment::Glow},         {16.0f, 29.0f, TimelineSegment::Crossfade},
    {29.0f, 100.0f, TimelineSegment::Black},      {107.0f, 110.0f, TimelineSegment::Glow},
    {110.0f, 140.0f, TimelineSegment::Crossfade},
};
inline constexpr std::size_t kTimelineStretches = sizeof kTimeline / sizeof kTimeline[0];

// The segment of the stretch of `timeline` (its `stretches` entries) that
// holds `seconds`; None when no stretch does (NaN too).
TimelineSegment segmentIn(const TimelineStretch* timeline, std::size_t stretches, float seconds);

// segmentIn of the show's own kTimeline.
TimelineSegment timelineSegment(float seconds);

// "None", "Glow", "Crossfade" or "Black".
const char* timelineSegmentName(TimelineSegment segment);
