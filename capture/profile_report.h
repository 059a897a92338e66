#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "render/pass_timer.h"
#include "render/timeline.h"

// What a profile run reports, assembled from plain data: the CSV, the worst
// frames and the segment boundaries the plot marks. No GL, no files.

// The frame budget at 60 frames per second, milliseconds: the line on the plot.
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

// How many of the worst frames the plot and standard error name.
constexpr std::size_t kWorstFramesNamed = 10;

// One rendered frame of the profile.
struct ProfileFrame {
    int index = 0;         // counted from the range's first frame
    double seconds = 0.0;  // music time
    bool timed = false;    // false when the GL could not time it: no times below
    PassTimes times;
};

// "frame,time,<pass names in Pass order>,other,frame_total\n", then one line a
// frame: its index, its music time in seconds, then milliseconds. An untimed
// frame's time columns are empty.
std::string profileCsv(const std::vector<ProfileFrame>& frames);

// The positions in `frames` of the `count` timed frames with the largest
// frame_total, largest first; equal totals keep the earlier frame first.
std::vector<std::size_t> worstFrames(const std::vector<ProfileFrame>& frames, std::size_t count = kWorstFramesNamed);

// "3. frame 1260 at 21.000 s: 48.2 ms (glow 31.0 ms)": its rank (from 1), the
// frame, its total and its costliest pass.
std::string worstFrameLine(const ProfileFrame& frame, std::size_t rank);

// A time where the timeline changes segment, and the segment it changes to.
struct SegmentBoundary {
    double seconds;
    TimelineSegment next;
};

// The boundaries of `timeline` (its `stretches` entries) strictly inside
// (from, to), in time order; a stretch ending where the next begins with the
// same segment is no boundary.
std::vector<SegmentBoundary> segmentBoundaries(const TimelineStretch* timeline, std::size_t stretches, double from,
                                               double to);
