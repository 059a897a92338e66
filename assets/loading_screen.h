#pragma once

#include <cstdint>
#include <functional>

class Draw2D;

// Catalogue entries the loading screen has processed so far (loaded or failed).
// 0 at program start; only the loading screen changes it.
extern std::int32_t loadedCount;

// Loads every texture and model the demo may use, one per frame, behind a
// progress display, then creates demo.particleEffect (512 x 512).
//
// Catalogues "Data/Textures/" then "Data/Models/" into demo.assetCatalogue;
// pictures go into demo.demoTextures, models (resolving their textures
// through demo.demoTextures) into demo.modelStore. Each frame shows
// "Loading.jpg" from demo.startupTextures with the percentage done in front of
// it as 3D text textured with "Font.jpg"; the frame is presented before its
// entry loads, so a slow entry leaves its frame on screen. n entries give
// n + 1 frames (0% first, 100% last); an empty catalogue gives one frame at
// 100%. Never fails: a picture that fails shows its message and counts as done.
// Once the program has been asked to end (platform/termination.h) no further
// frame is drawn and no further entry loaded; the particle effect is still
// created.
//
// Needs the GL context, demo.postProcessor (its Draw2D draws) and the baseline
// GL state; leaves texture generation off and GL_TEXTURE_2D on. Runs once per
// process, on the main thread.
void runLoadingScreen();

// The same with the drawing and the presentation given: `draw2D` draws the
// background and owns the font, and `present` shows each finished frame (the
// program swaps the buffers). Called once for the first background, then once
// per frame of the progress display.
void runLoadingScreen(Draw2D& draw2D, const std::function<void()>& present);
