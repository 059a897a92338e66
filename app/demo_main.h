#pragma once

// The whole run: settings, setup dialog, window, assets, sync tracks, music,
// frame loop and shutdown. Returns 0 after a normal run and -1 when start-up
// fails or the viewer quits the setup dialog.
int runDemo();

// The run after the setup dialog, with demo.settings already chosen.
int startDemo();

// Start-up after the setup dialog, up to and including the start of the music:
// window, GL state, shader programs, loading screen, sync tracks. False when a
// step failed (its message has been shown). Without `showLoadingScreen` the
// same assets are loaded with no loading frame presented (loadAssetsUnseen).
bool startShow(bool showLoadingScreen = true);

// After the last frame: frees the sync tracks and the music, and has the
// window closed at exit.
void stopShow();

// Where the show reads its files, relative to the current directory.
constexpr const char* kTrackBasePath = "Data/Rocket/sync";
constexpr const char* kSoundtrackPath = "Data/Sound/Skyloom.mp3";
