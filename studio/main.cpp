// emberwick-studio: the show in a window for the people who make it, with a
// transport, live reload of Data and a HUD.
#include <SDL/SDL.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "platform/audio.h"
#include "platform/display.h"
#include "platform/termination.h"
#include "studio/studio_loop.h"
#include "studio/studio_options.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    StudioOptions options;
    std::string error;
    if (!parseStudioOptions(argc - 1, argv + 1, options, error)) {
        std::fprintf(stderr, "emberwick-studio: %s\n%s", error.c_str(), studioUsage());
        return 2;
    }
    if (options.help) {
        std::fputs(studioUsage(), stdout);
        return 0;
    }
    if (options.version) {
        std::fputs(studioVersion(), stdout);
        return 0;
    }
    if (!fs::is_directory("Data")) {
        std::fprintf(stderr, "emberwick-studio: no Data folder in %s\n", fs::current_path().string().c_str());
        return 1;
    }

    catchTerminationRequests();
    // As the player does: while this connection is open the X server has a
    // client and does not reset under the window's connection.
    holdDisplayConnection();
    // Frames match emberwick-capture's at the same size.
    setToolSettings(demo.settings, options.width, options.height);
    // Device 0 plays nothing and keeps the clock, so muting changes nothing else.
    if (options.muted) audio::init(0, audio::kSampleRate);
    int status = 1;
    if (startShow()) {
        SDL_WM_SetCaption("Emberwick studio", nullptr);
        status = runStudio(options);
        stopShow();
    } else if (!terminationRequested()) {
        std::fprintf(stderr, "emberwick-studio: the show could not start (see the messages above)\n");
    }
    // Ended by SIGINT or SIGTERM (after saving the recovery file): the process
    // ends by that signal, so the shell sees it was ended.
    if (terminationRequested()) {
        SDL_Quit();
        endByTerminationSignal();
    }
    return status;
}
