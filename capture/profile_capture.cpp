#include "capture/profile_capture.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/demo_state.h"
#include "capture/capture_clock.h"
#include "capture/profile_plot.h"
#include "capture/profile_report.h"
#include "capture/progress_bar.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/termination.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"
#include "render/pass_timer.h"
#include "render/timeline.h"

namespace {

int fail(const std::string& message) {
    std::fprintf(stderr, "emberwick-capture: %s\n", message.c_str());
    return 1;
}

void drawShowFrame(double seconds) {
    setCaptureTime(seconds);
    demo.currentRow = demo.music.syncRow();
    drawFrame();
}

// One untimed frame of every stretch of the timeline first: a GL compiles a
// program's variant for the state it is drawn with at its first use, which
// would make the first frame of each stretch look like the show's worst.
// Leaves the cross-fade's memory and the window to drawFrameHistory.
void warmUp() {
    for (const TimelineStretch& stretch : kTimeline) drawShowFrame(stretch.start);
    glFinish();
}

std::string describe(const CaptureOptions& options, int frames) {
    char text[200];
    std::snprintf(text, sizeof text, "emberwick-capture --profile: %d frames from %.3f s to %.3f s at %d fps, %dx%d",
                  frames, options.from, options.to, options.fps, options.width, options.height);
    return text;
}

}  // namespace

int captureProfile(const CaptureOptions& options) {
    warmUp();
    const bool timed = passTimer::start(passTimer::Readback::EveryFrame);
    if (!timed)
        std::fprintf(stderr,
                     "emberwick-capture: no GL timer queries (GL_ARB_timer_query): pass times unavailable; "
                     "the profile lists its frames without times\n");
    // The timer goes off, its queries deleted, however this returns.
    struct TimerOff {
        ~TimerOff() { passTimer::stop(); }
    } timerOff;

    drawFrameHistory(options.from);
    const int count = rangeFrameCount(options);
    std::vector<ProfileFrame> frames(static_cast<std::size_t>(count));
    std::vector<PassTimes> done;
    ProgressBar progress(count, monotonicSeconds());
    for (int i = 0; i < count; ++i) {
        if (terminationRequested()) return 1;
        frames[std::size_t(i)].index = i;
        frames[std::size_t(i)].seconds = rangeFrameTime(options, i);
        passTimer::beginFrame();
        drawShowFrame(frames[std::size_t(i)].seconds);
        passTimer::endFrame();
        SDL_GL_SwapBuffers();
        passTimer::collect(&done);
        progress.update(i + 1, monotonicSeconds());
    }
    progress.finish(monotonicSeconds());
    passTimer::drain(done);  // the last few frames' results, waited for
    // The timer numbers frames from 0 at its start: the range's first frame.
    for (const PassTimes& times : done) {
        if (times.frame < 0 || times.frame >= count) continue;
        frames[std::size_t(times.frame)].timed = true;
        frames[std::size_t(times.frame)].times = times;
    }

    ProfilePlot plot;
    plot.title = describe(options, count);
    plot.from = options.from;
    plot.to = options.to;
    plot.boundaries = segmentBoundaries(kTimeline, kTimelineStretches, options.from, options.to);
    plot.worst = worstFrames(frames);
    plot.timed = timed;
    plot.frames = std::move(frames);
    std::string error;
    std::vector<unsigned char> png;
    if (!drawProfilePlot(plot, png, error)) return fail(error);
    if (terminationRequested()) return 1;

    const std::string csv = profileCsv(plot.frames);
    const std::string plotPath = profilePlotPath(options.profile);
    if (!writeFileAtomically(options.profile, csv.data(), csv.size(), error)) return fail(error);
    if (!writeFileAtomically(plotPath, png.data(), png.size(), error)) {
        // The CSV alone would be half a profile.
        std::remove(options.profile.c_str());
        return fail(error);
    }

    if (timed) {
        std::fprintf(stderr, "emberwick-capture: the %zu worst frames of %s:\n", plot.worst.size(),
                     options.profile.c_str());
        for (std::size_t rank = 0; rank < plot.worst.size(); ++rank)
            std::fprintf(stderr, "  %s\n", worstFrameLine(plot.frames[plot.worst[rank]], rank + 1).c_str());
    }
    return 0;
}
