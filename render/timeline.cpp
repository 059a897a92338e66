#include "render/timeline.h"

TimelineSegment timelineSegment(float t) {
    for (const TimelineStretch& stretch : kTimeline)
        if (t >= stretch.start && t < stretch.end) return stretch.segment;
    return TimelineSegment::None;  // also NaN
}

const char* timelineSegmentName(TimelineSegment segment) {
    switch (segment) {
        case TimelineSegment::Glow: return "Glow";
        case TimelineSegment::Crossfade: return "Crossfade";
        case TimelineSegment::Black: return "Black";
        case TimelineSegment::None: break;
    }
    return "None";
}
