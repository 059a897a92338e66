#pragma once

#include <vector>

// The primary display, as the X server describes it.

// Opens the program's own connection to the display and holds it until the
// process ends, so that a server which resets when its last client leaves
// never resets under the connections the program opens later (its window's).
// False when no display can be reached.
bool holdDisplayConnection();

// Size of the desktop (the root window) in pixels. False when no display can be opened.
bool desktopSize(int& width, int& height);

// One display mode: a size and the colour depth of its pixels in memory.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The modes of the primary output in the order the X server reports them; the
// same size at several refresh rates comes consecutively. Every mode carries the
// screen's bits per pixel (32 on a 24-bit-deep screen). Empty when no display
// can be opened or it has no output.
std::vector<DisplayMode> displayModes();
