#pragma once

// The show ends at this music time unless it loops.
constexpr float kDemoEndSeconds = 125.0f;

// Runs frames until the show ends: at kDemoEndSeconds of music (unless
// looping), on a quit event (the window closed), when Escape is pressed (a key
// press event) or held, or on a termination request (platform/termination.h).
// The frame in which the end is noticed is still drawn. Each frame also lets
// message boxes of other threads have the screen (attendMessageBoxes). No sleep: pacing comes
// from the buffer swap at the end of `drawFrame`. Allocates nothing per frame.
void runMainLoop(void (*drawFrame)());
