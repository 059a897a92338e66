#include "app/main_loop.h"

#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "platform/audio.h"
#include "platform/message_box.h"
#include "platform/termination.h"

void runMainLoop(void (*drawFrame)()) {
    bool done = false;
    for (;;) {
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
    }
}
