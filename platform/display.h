#pragma once

// The primary display, as the X server describes it.

// Size of the desktop (the root window) in pixels. False when no display can be opened.
bool desktopSize(int& width, int& height);
