#pragma once

// Draws the whole frame for the current music time and demo.currentRow, then
// swaps the buffers. Leaves the window framebuffer bound with the full-window
// viewport and the baseline GL state.
void renderFrame();

// renderFrame without the swap: the frame is left in the back buffer.
void drawFrame();

// The show's timeline, by music time in seconds. Each range includes its
// lower bound and excludes its upper one.
enum class TimelineSegment {
    None,       // t < 0, 100 <= t < 107, t >= 140: only the layers, over the uncleared window
    Glow,       // 0 <= t < 16 and 107 <= t < 110: the glowing model
    Crossfade,  // 16 <= t < 29 and 110 <= t < 140: the glowing model fades into its line drawing
    Black,      // 29 <= t < 100: a black window under the layers
};
TimelineSegment timelineSegment(float seconds);

// The orbiting camera on the identity modelview matrix: the eye circles the
// vertical axis at height 0 and radius `distance`, at angle `rotation` (radians,
// 0 = on +z, pi/2 = on +x), looking at (centerX, centerY, centerZ).
void lookFromOrbit(float centerX, float centerY, float centerZ, float distance, float rotation);
