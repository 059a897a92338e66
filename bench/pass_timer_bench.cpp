// What the pass timer costs a frame: frames of the show spread evenly over its
// whole length, each drawn twice in a row, once with the timer off and once
// with it on as the capture's profile runs it (every frame timed, results
// collected after each frame and drained at the end), the order swapped from
// one frame to the next so that a slow stretch of the machine weighs on both.
// Each draw is timed on the wall clock up to glFinish. Several rounds; each
// round's totals are printed, then the median over every frame of every
// round of its timed draw's excess over its untimed one, which a passing
// disturbance of the machine moves far less than the totals. On a busy
// machine the frames' own spread hides a cost this small, so the timer's own
// work is also measured alone: a frame's worth of its calls (every pass begun
// and ended twice, as a cross-fade frame does) with nothing drawn, as a share
// of the median frame.
//
// Usage (on an X display; software GL as the tests use it):
//   xvfb-run -a -s "-screen 0 1280x720x24" build/bench/pass_timer_bench [frames] [WxH] [rounds]
// run in the build folder (which holds Data). Defaults: 120 frames, 640x360,
// 5 rounds.
#include <GL/glew.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_settings.h"
#include "app/demo_state.h"
#include "app/main_loop.h"
#include "platform/clock.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"
#include "render/pass_timer.h"
#include "render/timeline.h"
#include "sync/music.h"

namespace {

// Draws the show's frame at `seconds` and waits for the GL to finish it;
// returns the wall-clock seconds that took.
double drawnFrame(double seconds, bool timed) {
    const double start = monotonicSeconds();
    if (timed) passTimer::beginFrame();
    demo.currentRow = seconds * kRowsPerSecond;
    drawFrameAt(float(seconds));
    if (timed) {
        passTimer::endFrame();
        passTimer::collect(nullptr);
    }
    glFinish();
    return monotonicSeconds() - start;
}

// Wall-clock seconds of one frame's worth of the timer's calls with nothing
// drawn, averaged over `repeats` frames, results collected as they come and
// drained at the end.
double timerCallsAlone(int repeats) {
    passTimer::start(passTimer::Readback::EveryFrame);
    std::vector<PassTimes> done;
    glFinish();
    const double start = monotonicSeconds();
    for (int i = 0; i < repeats; ++i) {
        passTimer::beginFrame();
        for (int twice = 0; twice < 2; ++twice)
            for (int pass = 0; pass < kPassCount; ++pass) {
                passTimer::begin(Pass(pass));
                passTimer::end(Pass(pass));
            }
        passTimer::endFrame();
        passTimer::collect(&done);
    }
    passTimer::drain(done);
    glFinish();
    const double seconds = (monotonicSeconds() - start) / repeats;
    passTimer::stop();
    return seconds;
}

struct Round {
    double off = 0.0, on = 0.0;  // seconds, all frames
    double overhead() const { return (on - off) / off * 100.0; }
};

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
    int width = 640, height = 360;
    if (argc > 2 && std::sscanf(argv[2], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "pass_timer_bench: size is WIDTHxHEIGHT, not %s\n", argv[2]);
        return 2;
    }
    const int rounds = argc > 3 ? std::atoi(argv[3]) : 5;
    if (frames < 1 || rounds < 1 || width < 1 || height < 1) {
        std::fprintf(stderr, "usage: pass_timer_bench [frames] [WxH] [rounds]\n");
        return 2;
    }

    setToolSettings(demo.settings, width, height);
    demo.settings.verticalSync = 0;
    if (!startShow(false)) return 1;
    demo.music.pause();
    if (!passTimer::supported()) {
        std::fprintf(stderr, "pass_timer_bench: this GL has no timer queries: nothing to measure\n");
        return 1;
    }

    std::vector<double> times;
    for (int i = 0; i < frames; ++i) times.push_back(double(kDemoEndSeconds) * (i + 0.5) / frames);
    // The GL's first use of each program and state is paid before measuring.
    for (const TimelineStretch& stretch : kTimeline) drawnFrame(stretch.start, false);
    drawFrameHistory(times.front());

    std::vector<Round> results;
    std::vector<double> excess;  // per drawn pair: (on - off) / off
    std::vector<PassTimes> done;
    for (int round = 0; round < rounds; ++round) {
        Round result;
        passTimer::start(passTimer::Readback::EveryFrame);
        for (int i = 0; i < frames; ++i) {
            const bool timedFirst = (i + round) % 2 == 0;
            double pair[2] = {};  // off, on
            for (bool timed : {timedFirst, !timedFirst}) pair[timed] = drawnFrame(times[std::size_t(i)], timed);
            result.off += pair[0];
            result.on += pair[1];
            excess.push_back((pair[1] - pair[0]) / pair[0]);
        }
        const double drainStart = monotonicSeconds();
        passTimer::drain(done);
        result.on += monotonicSeconds() - drainStart;
        passTimer::stop();
        done.clear();
        results.push_back(result);
        std::printf("round %d: %d frames, timer off %.3f s, on %.3f s, overhead %+.2f%%\n", round + 1, frames,
                    result.off, result.on, result.overhead());
        std::fflush(stdout);
    }
    auto lower = [](const Round& a, const Round& b) { return a.overhead() < b.overhead(); };
    std::sort(results.begin(), results.end(), lower);
    const Round& median = results[results.size() / 2];
    std::sort(excess.begin(), excess.end());
    std::printf("pass timer overhead at %dx%d, %d frames of the show, %d rounds: median frame %+.2f%%, "
                "median round %+.2f%% (%.2f ms a frame off, %.2f ms on)\n",
                width, height, frames, rounds, excess[excess.size() / 2] * 100.0, median.overhead(),
                median.off * 1000.0 / frames, median.on * 1000.0 / frames);
    const double alone = timerCallsAlone(2000);
    std::printf("the timer's own calls: %.1f us a frame, %.3f%% of the median frame with the timer off\n",
                alone * 1e6, alone / (median.off / frames) * 100.0);
    stopShow();
    return 0;
}
