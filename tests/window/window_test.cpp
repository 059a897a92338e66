// The window and its GL baseline. Each test opens the one SDL window itself
// (every test runs in a process of its own).
#include <gtest/gtest.h>

#include <GL/glew.h>
#include <SDL/SDL.h>

#include <cmath>
#include <utility>

#include "app/demo_state.h"
#include "app/window.h"
#include "render/post_processor.h"
#include "doubles/recording_message_box.h"
#include "platform/display.h"
#include "platform/message_box.h"

namespace {

void useWindowedSettings(int width, int height) {
    setDefaultSettings(demo.settings);
    demo.settings.width = width;
    demo.settings.height = height;
    demo.settings.fullscreen = 0;
    demo.settings.verticalSync = 0;
    demo.settings.multisample = 0;
}

GLint integer(GLenum what) {
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

// Runs first: a pixel format the driver cannot give must be reported, not crash.
TEST(Window, EightSamplesWhereTheDriverHasNoneIsReported) {
    useWindowedSettings(160, 90);
    demo.settings.multisample = 1;
    shownMessages().clear();
    bool opened = openWindow(160, 90);
    if (opened) {
        SDL_Quit();
        GTEST_SKIP() << "this GL driver accepted the 8-sample request";
    }
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Unable to open screen!"}));
    SDL_Quit();
}

TEST(Window, OpensWithTheRequestedFormatAndBaselineState) {
    useWindowedSettings(320, 180);
    demo.settings.fullscreen = 2;  // only exactly 1 means full screen
    shownMessages().clear();
    ASSERT_TRUE(openWindow(320, 180));
    ASSERT_TRUE(initGlew());
    ASSERT_TRUE(initGlState());
    EXPECT_TRUE(shownMessages().empty());

    SDL_Surface* screen = SDL_GetVideoSurface();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->w, 320);
    EXPECT_EQ(screen->h, 180);
    EXPECT_TRUE(screen->flags & SDL_OPENGL);
    EXPECT_FALSE(screen->flags & SDL_FULLSCREEN);
    char* caption = nullptr;
    SDL_WM_GetCaption(&caption, nullptr);
    EXPECT_STREQ(caption, "Emberwick demosystem");
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);

    struct {
        SDL_GLattr attribute;
        int atLeast, atMost;
        const char* name;
    } format[] = {{SDL_GL_RED_SIZE, 8, 8, "red"},       {SDL_GL_GREEN_SIZE, 8, 8, "green"},
                  {SDL_GL_BLUE_SIZE, 8, 8, "blue"},     {SDL_GL_DEPTH_SIZE, 24, 32, "depth"},
                  {SDL_GL_STENCIL_SIZE, 8, 8, "stencil"}, {SDL_GL_DOUBLEBUFFER, 1, 1, "double buffer"},
                  {SDL_GL_MULTISAMPLEBUFFERS, 0, 0, "no multisampling"}};
    for (auto& f : format) {
        int value = -1;
        SDL_GL_GetAttribute(f.attribute, &value);
        EXPECT_GE(value, f.atLeast) << f.name;
        EXPECT_LE(value, f.atMost) << f.name;
    }

    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], 320);
    EXPECT_EQ(viewport[3], 180);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(integer(GL_DEPTH_FUNC), GL_LEQUAL);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(integer(GL_SHADE_MODEL), GL_SMOOTH);
    EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
    EXPECT_EQ(integer(GL_PERSPECTIVE_CORRECTION_HINT), GL_NICEST);
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0] + clear[1] + clear[2] + clear[3], 0.0f);
    GLfloat clearDepth = 0;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clearDepth);
    EXPECT_EQ(clearDepth, 1.0f);

    GLfloat modelview[16], projection[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelview[i], i % 5 == 0 ? 1.0f : 0.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    double f = 1.0 / std::tan(22.5 * M_PI / 180.0);
    EXPECT_FLOAT_EQ(projection[5], float(f));
    EXPECT_FLOAT_EQ(projection[0], float(f / (320.0 / 180.0)));
    double nearPlane = 0.1f, farPlane = 2000.0;
    EXPECT_FLOAT_EQ(projection[10], float((farPlane + nearPlane) / (nearPlane - farPlane)));
    EXPECT_FLOAT_EQ(projection[14], float(2 * farPlane * nearPlane / (nearPlane - farPlane)));
    EXPECT_EQ(projection[11], -1.0f);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The aspect is the exact ratio of the mode, not a rounded aspect class.
TEST(Window, ProjectionAspectIsTheExactRatioOfTheMode) {
    struct {
        int width, height;
    } modes[] = {{320, 180}, {300, 168}, {256, 200}};
    useWindowedSettings(320, 180);
    ASSERT_TRUE(openWindow(320, 180));
    ASSERT_TRUE(initGlew());
    for (auto m : modes) {
        useWindowedSettings(m.width, m.height);
        ASSERT_TRUE(initGlState());
        GLfloat projection[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        EXPECT_FLOAT_EQ(projection[5] / projection[0], float(double(m.width) / m.height)) << m.width << "x" << m.height;
        // Each set-up makes a PostProcessor; the program makes one only.
        delete demo.postProcessor;
        demo.postProcessor = nullptr;
    }
}

// A full-screen SDL window holds the X keyboard and pointer, so a message box
// shown over it could not be answered: while a box is up the window leaves
// full screen and lets go of an input grab, and afterwards it is as before.
TEST(Window, LeavesFullScreenAndReleasesInputWhileAMessageBoxIsUp) {
    int width = 0, height = 0;
    ASSERT_TRUE(desktopSize(width, height));
    struct {
        int fullscreen;
        bool grab;
    } cases[] = {{1, false}, {0, true}, {0, false}};
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "fullscreen " << c.fullscreen << ", grab " << c.grab);
        useWindowedSettings(width, height);  // full screen at the desktop's own size
        demo.settings.fullscreen = c.fullscreen;
        ASSERT_TRUE(openWindow(width, height));
        if (c.grab) SDL_WM_GrabInput(SDL_GRAB_ON);
        auto state = [] {
            return std::make_pair((SDL_GetVideoSurface()->flags & SDL_FULLSCREEN) != 0,
                                  SDL_WM_GrabInput(SDL_GRAB_QUERY) == SDL_GRAB_ON);
        };
        const auto before = state();
        EXPECT_EQ(before, std::make_pair(c.fullscreen == 1, c.grab));
        std::pair<bool, bool> during{true, true};
        whileMessageShown() = [&] { during = state(); };
        showMessageBox("Bass file loading failed!");
        whileMessageShown() = nullptr;
        EXPECT_EQ(during, std::make_pair(false, false));
        EXPECT_EQ(state(), before);
        SDL_Quit();
    }
}

}  // namespace
