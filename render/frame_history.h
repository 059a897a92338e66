#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "render/timeline.h"

// A frame of the show depends on frames drawn before it in two ways: the
// cross-fade measures its progress from the first frame it was drawn in, and a
// stretch of the timeline that clears nothing (None) draws its layers over
// whatever the previous frame left in the window. A tool that starts drawing
// at some time T (a still, a seek, a pause) rebuilds both from T alone, as a
// viewer who watched the show from its start at 60 frames per second would
// have them; it never keeps what its own earlier frames happened to leave.

// The viewer's frame period: frames land on T - k / 60 for k = 1, 2, ...
constexpr double kViewerFramePeriod = 1.0 / 60.0;

// What the frame at T inherits.
struct FrameHistory {
    // The cross-fade's memory: whether the viewer has seen a cross-fade frame
    // by T, and its remembered start (the first cross-fade stretch's start).
    bool crossfadeSeen = false;
    float crossfadeStart = 0.0f;
    // The replay below reaches back before the show's first frame: the window
    // is black under its oldest frame.
    bool fromBlack = false;
    // Times (as the audio clock reads them: whole samples) of the frames to
    // draw before the frame at T, oldest first. The oldest one clears the
    // window or covers all of it, unless `fromBlack`.
    std::vector<double> frames;
};

// How much of the window a frame in a stretch that clears nothing draws over:
// nothing at all (no layer shows), part of it, or all of it with opaque
// pixels, so that nothing the window held before shows through.
enum class FrameCover { Nothing, Part, Whole };
using CoverOfFrame = std::function<FrameCover(double heard)>;

// The history of the frame at `seconds` on `timeline` (its `stretches`
// entries). When the frame at T lies in a stretch that clears nothing and
// does not cover the whole window, the viewer's earlier frames are replayed
// back to the nearest one that clears the window or covers it, or to the
// show's start; frames that draw nothing are passed over. `coverOf` is asked
// only about frames in such stretches.
FrameHistory planFrameHistory(double seconds, const TimelineStretch* timeline, std::size_t stretches,
                              const CoverOfFrame& coverOf);

// How much of the window the show's frame at `heard` covers when drawn over
// it, found by drawing it over white and over black in the back buffer and
// comparing: the same picture both times means nothing beneath shows through.
// Sets demo.currentRow to match; asked only of frames that clear nothing.
FrameCover frameCoverAt(double heard);

// Sets the cross-fade's memory to what the frame at `seconds` inherits and
// draws the frames it depends on into the back buffer, none presented, each
// with demo.currentRow set to match. The caller then sets demo.currentRow for
// `seconds` and draws that frame into the same back buffer. To learn how much
// of the window a frame of a stretch that clears nothing covers, it is drawn
// over white and over black and the two compared, also in the back buffer.
// Needs everything startShow makes, the window's framebuffer bound.
void drawFrameHistory(double seconds);
