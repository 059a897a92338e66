#include "app/main_loop.h"

#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "platform/audio.h"

void runMainLoop(void (*drawFrame)()) {
    bool done = false;
    for (;;) {
        audio::update(0);
        if (demo.music.seconds() >= kDemoEndSeconds && demo.settings.loopDemo == 0) done = true;
        demo.currentRow = demo.music.syncRow();

        SDL_Event event;
        while (SDL_PollEvent(&event))
            if (event.type == SDL_QUIT) done = true;
        demo.keyboard.refresh();
        if (demo.keyboard.isDown(SDLK_ESCAPE)) done = true;

        drawFrame();
        if (done) break;
    }
}
