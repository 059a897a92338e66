#include "platform/display.h"

#include <windows.h>

// The desktop always exists on Windows: there is no connection to hold.
bool holdDisplayConnection() { return true; }

// The desktop window's rectangle: its right edge is the width, its bottom
// edge the height.
bool desktopSize(int& width, int& height) {
    RECT desktop;
    if (!GetWindowRect(GetDesktopWindow(), &desktop)) return false;
    width = desktop.right;
    height = desktop.bottom;
    return true;
}
