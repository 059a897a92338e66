#include "app/window.h"

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>

#include "app/demo_state.h"
#include "assets/show_folders.h"
#include "platform/message_box.h"
#include "render/post_processor.h"

namespace {
constexpr double kFieldOfView = 45.0;
constexpr float kNearPlane = 0.1f;  // passed on as the double nearest this float
constexpr double kFarPlane = 2000.0;

// A full-screen SDL window holds the X keyboard and pointer, which no other
// window can take while it is full screen: a message box would sit under it
// unanswered. So the window leaves full screen (and lets go of any input grab)
// while a box is up, and returns afterwards. Main thread only, like all SDL.
bool leftFullscreen = false;
bool releasedGrab = false;

void stepAsideForMessageBox() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (!screen) return;
    if (SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON) {
        SDL_WM_GrabInput(SDL_GRAB_OFF);
        releasedGrab = true;
    }
    if ((screen->flags & SDL_FULLSCREEN) && SDL_WM_ToggleFullScreen(screen)) leftFullscreen = true;
}

void comeBackAfterMessageBox() {
    SDL_Surface* screen = SDL_GetVideoSurface();
    if (screen && leftFullscreen) SDL_WM_ToggleFullScreen(screen);
    if (screen && releasedGrab) SDL_WM_GrabInput(SDL_GRAB_ON);
    leftFullscreen = false;
    releasedGrab = false;
}
}  // namespace

bool openWindow(int width, int height) {
    const DemoSettings& settings = demo.settings;
    if (SDL_Init(SDL_INIT_VIDEO) < 0) {
        showMessageBox("Unable to initialize SDL!");
        return false;
    }
    SDL_WM_SetCaption("Emberwick demosystem", nullptr);
    if (settings.multisample) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 8);
    }
    SDL_GL_SetAttribute(SDL_GL_SWAP_CONTROL, settings.verticalSync ? 1 : 0);
    SDL_ShowCursor(SDL_DISABLE);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = settings.fullscreen == 1 ? SDL_OPENGL | SDL_FULLSCREEN : SDL_OPENGL;
    if (!SDL_SetVideoMode(width, height, 0, flags)) {
        showMessageBox("Unable to open screen!");
        return false;
    }
    setMessageBoxGuard(stepAsideForMessageBox, comeBackAfterMessageBox);
    return true;
}

bool initGlew() {
    if (glewInit() != GLEW_OK) {
        showMessageBox("Unable to initialize GLEW!");
        return false;
    }
    return true;
}

bool initGlState() {
    const DemoSettings& settings = demo.settings;
    glViewport(0, 0, settings.width, settings.height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(kFieldOfView, static_cast<double>(settings.width) / settings.height, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    // The viewer sees one black frame while the rest of start-up runs.
    SDL_GL_SwapBuffers();

    // The framebuffers save the viewport set above as the one to return to.
    demo.postProcessor = new PostProcessor(settings.multisample, settings.width, settings.height);
    if (demo.postProcessor->failed) return false;  // its message has been shown

    // The pictures the loading screen shows: every JPEG, then every PNG, directly in "Data/".
    demo.startupTextures.loadDirectory(kStartupPictureFolder);
    return true;
}
