#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class Draw2D;

// The loading screen's background and font pictures, in startupTextures.
constexpr const char* kLoadingBackgroundName = "Loading.jpg";
constexpr const char* kLoadingFontName = "Font.jpg";

// Catalogue entries the loading screen has processed so far (loaded or failed).
// 0 at program start; only the loading screen changes it.
extern std::int32_t loadedCount;

// Where the time of one catalogue entry went: its reading and decoding (on a
// worker, or on the main thread when there are none), the main thread's wait
// for it, and its upload to the GL (with its message when it failed).
struct EntryTimes {
    double prepareSeconds = 0.0;
    double waitSeconds = 0.0;
    double uploadSeconds = 0.0;
};
// One per catalogue entry, in catalogue order, for the start-up benchmark;
// filled as the loading screen makes the entries ready.
extern std::vector<EntryTimes> loadingTimes;

// Lists the catalogue ("Data/Textures/" then "Data/Models/", into
// demo.assetCatalogue) and starts the workers on it, so that reading and
// decoding overlap what start-up does before the loading screen. Needs the GL
// context (it asks the largest texture side); startShow calls it as soon as the
// window is open, and the loading screen calls it itself when nobody has.
void startLoadingAhead();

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
// Worker threads (preloadWorkerCount(), see asset_preloader.h) read and decode
// the entries ahead of the frames; each is handed to the GL, and its message
// shown, on the main thread when its own turn comes.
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

// What the loading screen makes ready, made ready without being shown: the
// same pictures, models and messages in the same order and the particle
// effect, with no frame presented (for the capture tool, whose pictures never
// hold the loading screen). The display's last frame is drawn into the back
// buffer, so the GL is left as runLoadingScreen leaves it.
void loadAssetsUnseen();
void loadAssetsUnseen(Draw2D& draw2D);
