#include "render/frame_history.h"

#include <cmath>

#include "app/demo_state.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/frame_renderer.h"
#include "render/post_processor.h"
#include "render/timeline.h"

namespace {

constexpr double kFramePeriod = 1.0 / 60.0;

// Start of the first cross-fade stretch, or -1 when the timeline has none.
double firstCrossfadeStart() {
    for (const TimelineStretch& stretch : kTimeline)
        if (stretch.segment == TimelineSegment::Crossfade) return stretch.start;
    return -1.0;
}

// When `seconds` lies in an uncleared gap after some stretch, the end of the
// latest stretch before it (where the gap starts); otherwise -1.
double unclearedGapStart(double seconds) {
    if (timelineSegment(float(seconds)) != TimelineSegment::None) return -1.0;
    double gapStart = -1.0;
    for (const TimelineStretch& stretch : kTimeline)
        if (stretch.end <= seconds && stretch.end > gapStart) gapStart = stretch.end;
    return gapStart;
}

}  // namespace

std::vector<double> historyFrameTimes(double seconds) {
    std::vector<double> times;
    double crossfade = firstCrossfadeStart();
    if (crossfade >= 0.0 && seconds > crossfade) times.push_back(crossfade);
    double gap = unclearedGapStart(seconds);
    if (gap > 0.0) times.push_back(gap - kFramePeriod);
    return times;
}

double wholeSampleSeconds(double seconds) { return double(std::llround(seconds * 44100.0)) / 44100.0; }

// True when the cross-fade already counts from `heard`: a frame drawn there
// would change nothing that the frame after it shows.
bool crossfadeRemembers(double heard) {
    const PostProcessor& post = *demo.postProcessor;
    return post.draw2D->remembersCrossfade(post.sceneBuffer->colorTexture, post.workBuffer->colorTexture,
                                           float(heard));
}

void drawFrameHistory(double seconds) {
    const double fadeStart = firstCrossfadeStart();
    for (double time : historyFrameTimes(seconds)) {
        double heard = wholeSampleSeconds(time);
        // Every later frame clears the window, so only the fade's memory is at stake.
        if (time == fadeStart && crossfadeRemembers(heard)) continue;
        demo.currentRow = heard * kRowsPerSecond;
        drawFrameAt(float(heard));
    }
}
