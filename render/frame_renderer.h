#pragma once

#include "render/timeline.h"

// The model the scene passes draw, by its file name in the ModelStore.
constexpr const char* kShowModelName = "Spikeball.obj";

// Draws the whole frame for the current music time and demo.currentRow, then
// swaps the buffers. Leaves the window framebuffer bound with the full-window
// viewport and the baseline GL state.
void renderFrame();

// renderFrame without the swap: the frame is left in the back buffer. While the
// pass timer runs (render/pass_timer.h) its scene passes, glow, cross-fade and
// layers are timed as such; the window clear of the black stretch lies
// between passes.
void drawFrame();

// drawFrame for the music time `seconds` in place of the music's own clock
// (demo.currentRow is still what the tracks are read at).
void drawFrameAt(float seconds);

// The orbiting camera on the identity modelview matrix: the eye circles the
// vertical axis at height 0 and radius `distance`, at angle `rotation` (radians,
// 0 = on +z, pi/2 = on +x), looking at (centerX, centerY, centerZ).
void lookFromOrbit(float centerX, float centerY, float centerZ, float distance, float rotation);
