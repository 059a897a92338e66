#include <windows.h>

#include "platform/display.h"

// Kept apart from desktopSize so that a test double of the desktop size can be
// linked without pulling this in.

// The primary display's modes, numbered from 0 until EnumDisplaySettingsA
// fails, as the display driver lists them (the same size at several refresh
// rates comes consecutively).
std::vector<DisplayMode> displayModes() {
    std::vector<DisplayMode> modes;
    DEVMODEA mode;
    for (DWORD number = 0;; ++number) {
        ZeroMemory(&mode, sizeof mode);
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, number, &mode)) break;
        modes.push_back({int(mode.dmPelsWidth), int(mode.dmPelsHeight), int(mode.dmBitsPerPel)});
    }
    return modes;
}
