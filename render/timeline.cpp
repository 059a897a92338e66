/*
 * Finds the timeline segment holding a music time by scanning half-open stretches in order, and
 * names segments for display.
 */
#include "render/timeline.h"

TimelineSegment segmentIn(const TimelineStretch* timeline, std::size_t stretches, float t) {
    // The first stretch holding t wins; t = 16 fails Glow's t < 16 and lands in Crossfade.
    for (std::size_t i = 0; i < stretches; ++i)
        if (t >= timeline[i].start && t < timeline[i].end) return timeline[i].segment;
    return TimelineSegment::None;  // also NaN
}

TimelineSegment timelineSegment(float t) { return segmentIn(kTimeline, kTimelineStretches, t); }

const char* timelineSegmentName(TimelineSegment segment) {
    switch (segment) {
        case TimelineSegment::Glow: return "Glow";
        case TimelineSegment::Crossfade: return "Crossfade";
        case TimelineSegment::Black: return "Black";
        case TimelineSegment::None: break;
    }
    return "None";
}
