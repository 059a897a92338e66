#pragma once

// What the viewer chose in the setup dialog. Filled before the window opens and
// read-only afterwards. Flags are ints used as booleans, as the dialog writes them.
struct DemoSettings {
    int width = 0;          // pixels; 0 = not chosen yet (the dialog then takes the desktop size)
    int height = 0;
    int bitsPerPixel = 0;   // colour depth of the display modes the dialog lists
    int fullscreen = 0;     // full screen when exactly 1, a window otherwise
    int verticalSync = 0;   // non-zero: swaps wait for the display
    int multisample = 0;    // non-zero: multisampled window and framebuffers
    int loopDemo = 0;       // non-zero: the music loops and the show never ends on time
    void* instance = nullptr;  // owner of the dialog resources; unused on Linux
};

// The defaults the entry point gives before the dialog runs.
inline void setDefaultSettings(DemoSettings& settings) {
    settings.instance = nullptr;
    settings.bitsPerPixel = 32;
    settings.fullscreen = 1;
    settings.verticalSync = 1;
    settings.multisample = 1;
    settings.loopDemo = 0;
}

// The settings of the makers' tools, which start the show without the setup
// dialog: the defaults in a window of the given size, not looping, and without
// multisampling, so that the tools' frames match each other pixel for pixel.
inline void setToolSettings(DemoSettings& settings, int width, int height) {
    setDefaultSettings(settings);
    settings.width = width;
    settings.height = height;
    settings.fullscreen = 0;
    settings.multisample = 0;
    settings.loopDemo = 0;
}
