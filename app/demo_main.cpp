#include "app/demo_main.h"

#include <cstdlib>

#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "app/main_loop.h"
#include "app/setup_dialog.h"
#include "app/window.h"
#include "assets/loading_screen.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/termination.h"
#include "render/frame_renderer.h"
#include "render/scene_shaders.h"

bool startShow(bool showLoadingScreen) {
    DemoSettings& settings = demo.settings;
    // A termination request ends start-up before its next step: nothing more
    // is loaded or opened (no sync tracks, no audio device) and no frame of
    // the show is drawn.
    auto goOn = [] { return !terminationRequested(); };
    if (!openWindow(settings.width, settings.height) || !goOn()) return false;
    // From here helper threads read and decode the pictures, models and the
    // soundtrack while the main thread sets up the GL and shows the loading
    // screen.
    startLoadingAhead();
    audio::prefetchFile(kSoundtrackPath);
    if (!initGlew() || !goOn()) return false;
    if (!initGlState() || !goOn()) return false;
    if (!initSceneShaders() || !goOn()) return false;
    // Every texture and model, then the particle effect; never fails. Ends
    // early on a termination request.
    if (showLoadingScreen)
        runLoadingScreen();
    else
        loadAssetsUnseen();
    if (!goOn()) return false;

    demo.syncDevice = createSyncDevice(kTrackBasePath);
    if (!demo.syncDevice || !goOn()) return false;
    for (int i = 0; i < kTrackCount; ++i) demo.tracks[i] = getTrack(demo.syncDevice, kTrackNames[i]);

    demo.music.start(kSoundtrackPath, settings.loopDemo);
    return goOn();
}

void stopShow() {
    destroySyncDevice(demo.syncDevice);
    demo.syncDevice = nullptr;
    demo.music.release();
    // Closes the window and the GL context at exit, before the global objects go.
    std::atexit(SDL_Quit);
}

int startDemo() {
    if (!startShow()) {
        // A failure after the window opened full screen: SDL gives the
        // display its mode back at exit, as after a run (the X server keeps
        // a mode a client set after the client has gone).
        std::atexit(SDL_Quit);
        return -1;
    }
    startDirectoryWatcher(demo.directoryWatcher);
    runMainLoop(renderFrame);
    stopShow();
    return 0;
}

int runDemo() {
    // SIGINT and SIGTERM end the run through the usual way out: the setup
    // dialog as "Quit", the show after its current frame.
    catchTerminationRequests();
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
