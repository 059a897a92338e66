/*
 * Every result passes through clamp into [0, end], and rows turn into seconds through
 * kRowsPerSecond. Times within half a sample of each other count as one, so a step from a time on
 * a grid line or boundary moves past it. Loop points are stored as they were set; loopStart and
 * loopEnd put them in order only once both exist, and loopActive, seekTarget and loopWrap build on
 * those two.
 */
#include "studio/transport.h"

#include <algorithm>
#include <cmath>

#include "platform/audio.h"
#include "render/frame_history.h"
#include "sync/music.h"

double Transport::clamp(double seconds) const {
    // A single test sends negative numbers, zero and NaN to 0.
    if (!(seconds > 0.0)) return 0.0;
    return std::min(seconds, end);
}

double Transport::stepped(double seconds, int rows) const { return clamp(seconds + rows / kRowsPerSecond); }

namespace {
// Half a sample: times closer than this are the same time to the clock.
constexpr double kSameTime = 0.5 / audio::kSampleRate;
}  // namespace

double Transport::gridStepped(double seconds, int steps, int unitRows) const {
    if (steps == 0 || unitRows <= 0) return clamp(seconds);
    const double unitSeconds = unitRows / kRowsPerSecond;
    const double lines = clamp(seconds) / unitSeconds;
    const double slack = kSameTime / unitSeconds;
    const double from = steps > 0 ? std::floor(lines + slack) : std::ceil(lines - slack);
    return clamp((from + steps) * unitRows / kRowsPerSecond);
}

double Transport::frameStepped(double seconds, int frames) const {
    return clamp(clamp(seconds) + frames * kViewerFramePeriod);
}

double Transport::boundaryStepped(double seconds, int direction, const std::vector<double>& boundaries) const {
    seconds = clamp(seconds);
    if (direction > 0) {
        for (double bound : boundaries)
            if (bound > seconds + kSameTime) return clamp(bound);
        return end;
    }
    for (auto bound = boundaries.rbegin(); bound != boundaries.rend(); ++bound)
        if (*bound < seconds - kSameTime) return clamp(*bound);
    return 0.0;
}

double Transport::seekTarget(double seconds) const {
    seconds = clamp(seconds);
    // Both are compared as sample byte positions, so only a seek onto the loop end's own sample
    // lands on the loop start.
    if (loopActive() && audio::sampleByteAt(seconds) == audio::sampleByteAt(loopEnd())) return loopStart();
    return seconds;
}

void Transport::setEndSeconds(double endSeconds) {
    end = endSeconds;
    in = clamp(in);
    out = clamp(out);
}

void Transport::setLoopIn(double seconds) {
    in = clamp(seconds);
    hasIn = true;
}

void Transport::setLoopOut(double seconds) {
    out = clamp(seconds);
    hasOut = true;
}

double Transport::loopStart() const { return hasIn && hasOut ? std::min(in, out) : in; }

double Transport::loopEnd() const { return hasIn && hasOut ? std::max(in, out) : out; }

bool Transport::loopActive() const { return looping && hasIn && hasOut && loopEnd() > loopStart(); }

bool Transport::loopWrap(double previous, double now, double& target) const {
    if (!loopActive()) return false;
    // Only a move that starts at or before the end wraps, so playback already past it is left
    // alone.
    if (!(previous <= loopEnd() && now >= loopEnd())) return false;
    target = loopStart();
    return true;
}
