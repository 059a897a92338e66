#pragma once

#include "studio/studio_options.h"

// Runs the studio after startShow: frames until Escape, the window's close
// box or a termination request, with the transport on the keyboard and the
// HUD's timeline, live reload between frames and the HUD over each frame.
// Starts the directory watcher itself. Returns the exit status (0).
int runStudio(const StudioOptions& options);
