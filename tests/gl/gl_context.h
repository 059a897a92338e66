#pragma once

// The one window with an OpenGL context that every test of gl_tests shares.
// It is opened on first use and stays open until the process ends. Tests leave
// the GL state at the baseline below when they finish.

#include <GL/glew.h>
#include <GL/glu.h>
#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace gltest {

constexpr int kWindowWidth = 160;
constexpr int kWindowHeight = 120;

// The state the program's start-up leaves: full-window viewport, the 45-degree
// perspective projection, identity modelview, smooth shading, depth test with
// less-or-equal, 2D texturing on, clear colour black, texture unit 0 active.
inline void setBaseline() {
    glViewport(0, 0, kWindowWidth, kWindowHeight);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    gluPerspective(45.0, double(kWindowWidth) / kWindowHeight, double(0.1f), 2000.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
}

// Opens the shared window on first call. Returns an empty string when the
// context is ready, else what went wrong.
inline std::string openContext() {
    static std::string failure = [] {
        // X11 only: when the display refuses a connection SDL would otherwise fall
        // back to a text-mode driver without OpenGL. The test server runs with
        // -noreset: one that resets when its last client leaves drops a
        // connection made during the reset, and the tests, one process each,
        // come and go all the time.
        setenv("SDL_VIDEODRIVER", "x11", 0);
        if (SDL_Init(SDL_INIT_VIDEO) < 0) return std::string("SDL_Init: ") + SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        if (!SDL_SetVideoMode(kWindowWidth, kWindowHeight, 0, SDL_OPENGL))
            return std::string("SDL_SetVideoMode: ") + SDL_GetError();
        if (glewInit() != GLEW_OK) return std::string("glewInit failed");
        setBaseline();
        return std::string();
    }();
    return failure;
}

// Reads one pixel of the back buffer as RGBA bytes.
struct Pixel {
    int r, g, b, a;
};
inline Pixel readPixel(int x, int y) {
    unsigned char p[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return Pixel{p[0], p[1], p[2], p[3]};
}

// Fills the window with one quad in clip space, drawn by the current program,
// with the depth test off; matrices and the depth test are left as found.
inline void drawWindowQuad() {
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glBegin(GL_QUADS);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(1, 1);
    glVertex2f(-1, 1);
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace gltest

// Base fixture of GL tests: the shared context is open and current.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string failure = gltest::openContext();
        ASSERT_TRUE(failure.empty()) << "no GL context (run under Xvfb): " << failure;
    }
};
