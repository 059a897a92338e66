#pragma once

// The soundtrack's beat grid in sync rows: a beat is 8 rows (0.48 s at 50/3
// rows per second, 125 beats per minute) and a bar is four beats. The track
// tool writes keys on it and the studio steps and counts by it.
constexpr int kRowsPerBeat = 8;
constexpr int kBeatsPerBar = 4;
constexpr int kRowsPerBar = kRowsPerBeat * kBeatsPerBar;
