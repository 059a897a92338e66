#pragma once

// Draws the whole frame for the current music time and demo.currentRow, then
// swaps the buffers. Leaves the baseline GL state as it found it.
void renderFrame();
