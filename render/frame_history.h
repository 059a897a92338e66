#pragma once

#include <vector>

// A frame of the show depends on frames drawn before it in two ways: the
// cross-fade measures its progress from the first frame it was drawn in, and a
// stretch of the timeline that clears nothing (None) draws its layers over
// whatever the previous frame left in the window. A tool that starts drawing
// at some time T (a still, a seek) draws these earlier frames first, so that
// the frame at T is the one a viewer who watched from the start sees.

// Music times of the frames to draw before the frame at `seconds`, oldest
// first, derived from kTimeline: the start of the first cross-fade stretch
// when `seconds` lies after it, and, when `seconds` lies in an uncleared
// stretch that follows a drawn one, the last frame before that stretch (one
// 60 Hz frame before its start).
std::vector<double> historyFrameTimes(double seconds);

// Draws the frames of historyFrameTimes(seconds) into the back buffer, none
// presented, each at the time the audio clock reports for it (the nearest
// whole 44100 Hz sample) with demo.currentRow set to match; the cross-fade's
// first frame only when the fade does not already count from it. The caller draws
// the frame at `seconds` next, into the same back buffer, and sets
// demo.currentRow for it itself. Needs everything startShow makes.
void drawFrameHistory(double seconds);

// The time the audio clock reports when the music is heard at `seconds`: the
// nearest whole sample at 44100 Hz.
double wholeSampleSeconds(double seconds);
