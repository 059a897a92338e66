#include "app/demo_main.h"

#include <cstdlib>

#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "app/setup_dialog.h"
#include "app/window.h"
#include "platform/message_box.h"
#include "render/frame_renderer.h"

int startDemo() {
    DemoSettings& settings = demo.settings;
    if (!openWindow(settings.width, settings.height)) return -1;
    if (!initGlew()) return -1;
    if (!initGlState()) return -1;

    demo.syncDevice = createSyncDevice(kTrackBasePath);
    if (!demo.syncDevice) return -1;
    for (int i = 0; i < kTrackCount; ++i) demo.tracks[i] = getTrack(demo.syncDevice, kTrackNames[i]);

    demo.music.start(kSoundtrackPath, settings.loopDemo);
    startDirectoryWatcher(demo.directoryWatcher);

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
    int chosen = runSetupDialog(demo.settings);
    if (chosen == 0) return -1;  // "Quit"
    if (chosen < 0) {
        // Without the dialog there are no settings to start with.
        showMessageBox("Unable to show the setup dialog - is a display available?");
        return -1;
    }
    return startDemo();
}
