#include "render/frame_renderer.h"

#include <GL/glew.h>
#include <SDL/SDL.h>

void renderFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    SDL_GL_SwapBuffers();
}
