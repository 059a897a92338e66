#include "app/demo_main.h"

#include <cstdlib>

#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "app/window.h"
#include "platform/display.h"
#include "render/frame_renderer.h"

// Until the setup dialog exists the show starts as if "Start" had been
// pressed with the defaults on the desktop's size.
static int chooseSettings(DemoSettings& settings) {
    if (settings.width == 0 || settings.height == 0) {
        if (!desktopSize(settings.width, settings.height)) return 0;
    }
    return 1;
}

int startDemo() {
    DemoSettings& settings = demo.settings;
    if (!openWindow(settings.width, settings.height)) return -1;
    if (!initGlew()) return -1;
    if (!initGlState()) return -1;

    demo.syncDevice = createSyncDevice(kTrackBasePath);
    if (!demo.syncDevice) return -1;
    for (int i = 0; i < kTrackCount; ++i) demo.tracks[i] = getTrack(demo.syncDevice, kTrackNames[i]);

    demo.music.start(kSoundtrackPath, settings.loopDemo);

    runMainLoop(renderFrame);

    destroySyncDevice(demo.syncDevice);
    demo.syncDevice = nullptr;
    demo.music.release();
    // Closes the window and the GL context at exit, before the global objects go.
    std::atexit(SDL_Quit);
    return 0;
}

int runDemo() {
    setDefaultSettings(demo.settings);
    if (chooseSettings(demo.settings) == 0) return -1;
    return startDemo();
}
