#pragma once

#include <string>

#include "sync/beat_grid.h"

// The HUD's figures as text. Pure functions, no GL.

// Music time as "m:ss.mmm" (104.0 -> "1:44.000"), rounded to the nearest
// millisecond; negative and non-finite times read as 0:00.000.
std::string formatClock(double seconds);

// The whole sync row the play head is in (the row number rounded down):
// 1733.9 -> "1733". Negative and non-finite rows read as "0".
std::string formatRow(double row);

// "bar.beat" of a sync row, both counted from 1, on a grid of `rowsPerBeat`
// rows a beat and `beatsPerBar` beats a bar (both 1 or more); with 8 and 4:
// row 0 -> "1.1", row 8 -> "1.2", row 32 -> "2.1".
std::string formatBarBeat(double row, int rowsPerBeat = kRowsPerBeat, int beatsPerBar = kBeatsPerBar);

// Frames per second ("59.9 fps") and the last frame's duration ("17 ms").
std::string formatFps(double fps);
std::string formatFrameMs(double milliseconds);

// A playback speed as the HUD shows it: "1/4x", "1/2x", "1x", "2x".
std::string formatSpeed(double speed);

// A pass's GL time, to the hundredth of a millisecond ("3.27 ms").
std::string formatPassMs(double milliseconds);
