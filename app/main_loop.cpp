#include "app/main_loop.h"

#include <SDL/SDL.h>

#include <algorithm>

#include "app/demo_state.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "platform/message_box.h"
#include "platform/termination.h"

namespace {

// A frame is seen from its swap until the next one's: from the moment its
// time is read, one frame's drawing later, for one frame's time. It is
// drawn for the middle of that: one and a half frame times (smoothed over
// the last frames, so that one slow frame does not move the clock) ahead of
// what is heard when it starts. A long stall is not carried into the clock.
constexpr double kFramesAhead = 1.5;
constexpr double kFrameSmoothing = 0.1;
constexpr double kMostLeadSeconds = 0.5;

}  // namespace

void runMainLoop(void (*drawFrame)()) {
    bool done = false;
    double frameSeconds = 0.0;
    for (;;) {
        const double frameStart = monotonicSeconds();
        audio::update(0);
        if (demo.music.seconds() >= kDemoEndSeconds && demo.settings.loopDemo == 0) done = true;
        demo.currentRow = demo.music.syncRow();

        // A press of Escape counts even when it was let go again before the
        // key state is read: at a few frames per second a quick tap falls
        // between two reads.
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            if (event.type == SDL_QUIT) done = true;
            if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_ESCAPE) done = true;
        }
        demo.keyboard.refresh();
        if (demo.keyboard.isDown(SDLK_ESCAPE)) done = true;
        if (terminationRequested()) done = true;
        // Boxes from the watcher's thread need room on screen, which only this
        // thread may make.
        attendMessageBoxes();

        drawFrame();
        if (done) break;
        const double drawn = monotonicSeconds() - frameStart;
        frameSeconds = frameSeconds == 0.0 ? drawn : frameSeconds + (drawn - frameSeconds) * kFrameSmoothing;
        demo.music.setDisplayLead(std::min(kMostLeadSeconds, kFramesAhead * frameSeconds));
    }
}
