#pragma once

#include "capture/capture_options.h"

// The profile mode of emberwick-capture: renders every frame of the options'
// range with the pass timer on and writes the CSV and its plot (the paths
// checked beforehand), each atomically, and the worst frames to standard
// error. Needs the show started (startShow) on a window of the options' size.
// 0 when both files are in place; 1 after a failure (with a message) or a
// termination request, with neither file written.
int captureProfile(const CaptureOptions& options);
