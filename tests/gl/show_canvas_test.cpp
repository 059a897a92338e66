// The studio keeps each finished frame of the show off screen, so that what it
// draws over the frame before presenting (the HUD) is gone when the show
// draws its next frame over the previous one.
#include <vector>

#include "gl_context.h"
#include "studio/show_canvas.h"

namespace {

std::vector<unsigned char> backBuffer() {
    std::vector<unsigned char> pixels(std::size_t(gltest::kWindowWidth) * gltest::kWindowHeight * 4);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gltest::kWindowWidth, gltest::kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

// A frame with detail in every pixel: a gradient of points.
void drawPattern() {
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, gltest::kWindowWidth, 0, gltest::kWindowHeight, -1, 1);
    glBegin(GL_POINTS);
    for (int y = 0; y < gltest::kWindowHeight; y += 3)
        for (int x = 0; x < gltest::kWindowWidth; x += 2) {
            glColor4ub(GLubyte(x * 7), GLubyte(y * 5), GLubyte(x ^ y), GLubyte(x + y));
            glVertex2f(x + 0.5f, y + 0.5f);
        }
    glEnd();
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glColor4f(1, 1, 1, 1);
    gltest::setBaseline();
}

TEST_F(GlTest, TheCanvasGivesBackTheFrameWithoutWhatWasDrawnOverIt) {
    ShowCanvas canvas;
    ASSERT_TRUE(canvas.create(gltest::kWindowWidth, gltest::kWindowHeight));
    drawPattern();
    const std::vector<unsigned char> frame = backBuffer();
    canvas.keep();

    // The HUD, the swap, whatever the back buffer holds afterwards.
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 10, 20, 20);  // a scissor box left on must not clip the copies
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);

    canvas.restore();
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST)) << "the scissor test is left as it was";
    glDisable(GL_SCISSOR_TEST);
    EXPECT_TRUE(backBuffer() == frame) << "the restored frame differs from the kept one";
    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    canvas.release();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
