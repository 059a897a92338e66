#pragma once

#include <string>

// The studio's screenshots: the show's frame alone, as emberwick-capture
// writes the same time at the same size, byte for byte.

// The file name of the frame at `seconds`: "frame-0m20.160s.png". A time off
// the whole millisecond (a frame step) gets six decimals, enough for
// `emberwick-capture --time` to land on the same sample.
std::string screenshotName(double seconds);

// Reads the `width` x `height` back buffer (which must hold the show's frame
// alone) and writes it as a PNG at `path`, replacing any file there. False
// with a message naming the file in `error`.
bool writeScreenshot(const std::string& path, int width, int height, std::string& error);
