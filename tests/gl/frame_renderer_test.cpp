// Which segments clear the window: the frame drawn by renderFrame over a back
// buffer filled with red beforehand. Mesa's software swap copies the back
// buffer to the window, so the back buffer still holds the frame afterwards.
#include <gtest/gtest.h>

#include "gl/show_frame_fixture.h"
#include "render/frame_renderer.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

class FrameRendererTest : public ShowFrameTest {
protected:
    // The red that survives when a frame clears nothing.
    gltest::Pixel frameAt(double seconds) {
        setScriptedSeconds(seconds);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        renderFrame();
        return gltest::readPixel(gltest::kWindowWidth / 2, gltest::kWindowHeight / 2);
    }
};

TEST_F(FrameRendererTest, SegmentsWithoutContentLeaveTheWindowAsItWas) {
    struct {
        double seconds;
        bool cleared;
    } cases[] = {{-0.5, false}, {0.0, true},  {15.99, true}, {16.0, true},   {50.0, true},  {99.99, true},
                 {100.0, false}, {103.0, false}, {107.0, true}, {110.0, true}, {139.99, true}, {140.0, false}};
    for (auto c : cases) EXPECT_EQ(frameAt(c.seconds).r, c.cleared ? 0 : 255) << c.seconds << " s";
}

TEST_F(FrameRendererTest, LeavesTheWindowBoundWithTheFullViewport) {
    for (double seconds : {5.0, 20.0, 50.0, 103.0}) {
        frameAt(seconds);
        GLint viewport[4], framebuffer = -1, program = -1;
        glGetIntegerv(GL_VIEWPORT, viewport);
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        EXPECT_EQ(viewport[2], gltest::kWindowWidth) << seconds;
        EXPECT_EQ(viewport[3], gltest::kWindowHeight) << seconds;
        EXPECT_EQ(framebuffer, 0) << seconds;
        EXPECT_EQ(program, 0) << seconds;
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << seconds;
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << seconds;
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << seconds;
    }
}

TEST_F(FrameRendererTest, CameraOrbitsTheVerticalAxis) {
    struct {
        float distance, rotation;
        double eyeX, eyeZ;
    } cases[] = {{5.0f, 0.0f, 0.0, 5.0}, {5.0f, float(kPi / 2), 5.0, 0.0}, {3.0f, float(kPi), 0.0, -3.0}};
    for (auto c : cases) {
        glLoadIdentity();
        lookFromOrbit(0.0f, 0.0f, 0.0f, c.distance, c.rotation);
        GLdouble modelview[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelview);
        // The eye is where the view matrix sends to the origin: -R^T t.
        double eye[3];
        for (int i = 0; i < 3; ++i)
            eye[i] = -(modelview[4 * i + 0] * modelview[12] + modelview[4 * i + 1] * modelview[13] +
                       modelview[4 * i + 2] * modelview[14]);
        EXPECT_NEAR(eye[0], c.eyeX, 1e-5) << c.rotation;
        EXPECT_NEAR(eye[1], 0.0, 1e-5) << c.rotation;
        EXPECT_NEAR(eye[2], c.eyeZ, 1e-5) << c.rotation;
    }
    glLoadIdentity();
}

}  // namespace
