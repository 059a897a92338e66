// FrameBuffer: the colour texture and its parameters, rendering with
// and without multisampling, the resolve and mipmaps of unbind, the viewport
// saved at construction, and the two failure messages.
#include <gtest/gtest.h>

#include <vector>

#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "render/frame_buffer.h"

namespace {

using gltest::kWindowHeight;
using gltest::kWindowWidth;

// Reads one integer of GL state. It starts at -1, so a query that writes nothing shows up as -1
// instead of a believable 0.
GLint integer(GLenum what) {
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

// The four fields are GLints in viewport order, so currentViewport can hand &v.x to
// glGetIntegerv(GL_VIEWPORT), which writes four values one after another into them.
struct Viewport {
    GLint x, y, width, height;
    bool operator==(const Viewport& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};
// Lets EXPECT_EQ on two Viewports print both as (x, y, width, height) when they differ.
std::ostream& operator<<(std::ostream& out, const Viewport& v) {
    return out << "(" << v.x << ", " << v.y << ", " << v.width << ", " << v.height << ")";
}
Viewport currentViewport() {
    Viewport v{};
    glGetIntegerv(GL_VIEWPORT, &v.x);
    return v;
}

// One mipmap level of the texture bound to GL_TEXTURE_2D, as floats.
std::vector<float> textureLevel(int level, int* width = nullptr, int* height = nullptr) {
    // Width and height come first because they size the buffer: 4 floats per texel, so a 32 x 16
    // level needs 2048 floats. The out pointers are optional and are only written when given.
    GLint w = 0, h = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &h);
    std::vector<float> texels(std::size_t(w) * std::size_t(h) * 4);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_FLOAT, texels.data());
    if (width) *width = w;
    if (height) *height = h;
    return texels;
}

class FrameBufferTest : public GlTest {
protected:
    // Clears the recorded message boxes, so each test sees only the messages its own FrameBuffer
    // showed.
    void SetUp() override {
        GlTest::SetUp();
        shownMessages().clear();
    }
    void TearDown() override {
        // When no context opened, GlTest::SetUp has already failed and there is nothing to clean
        // up. Otherwise every binding is dropped and the baseline is restored, so the next test
        // starts from the start-up state. A GL error left by the test fails it here.
        if (!gltest::openContext().empty()) return;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glClearColor(0, 0, 0, 0);
        gltest::setBaseline();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Clears the bound framebuffer to a colour, then draws a triangle of
    // another colour over its lower-left half (fixed-function, no texture).
    static void drawPattern() {
        // The clear colour (0.25, 0.5, 0.75) fills the target. The triangle (-1,-1), (1,-1),
        // (-1,1) is given in clip space under an identity projection. With the modelview at
        // identity it covers the half below the diagonal from bottom-right to top-left.
        glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The clear colour goes back to the baseline's black at once, so it cannot leak into a
        // later clear.
        glClearColor(0, 0, 0, 0);
        glDisable(GL_TEXTURE_2D);
        glMatrixMode(GL_PROJECTION);
        glPushMatrix();
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
        glBegin(GL_TRIANGLES);
        glVertex2f(-1, -1);
        glVertex2f(1, -1);
        glVertex2f(-1, 1);
        glEnd();
        glColor4f(1, 1, 1, 1);
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glEnable(GL_TEXTURE_2D);
    }
};

TEST_F(FrameBufferTest, BuildsAFloatColourTextureWithDepthAndSavesTheViewport) {
    // This viewport is set before construction, so savedViewport must hold these numbers and not
    // the window's.
    glViewport(3, 4, 50, 60);
    FrameBuffer fb(0, 64, 32);
    ASSERT_FALSE(fb.failed);
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(fb.width, 64);
    EXPECT_EQ(fb.height, 32);
    EXPECT_EQ(fb.samples, 0);
    EXPECT_EQ(Viewport({fb.savedViewport[0], fb.savedViewport[1], fb.savedViewport[2], fb.savedViewport[3]}),
              Viewport({3, 4, 50, 60}));
    EXPECT_EQ(fb.status, GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_NE(fb.framebuffer, 0u);
    EXPECT_NE(fb.depthBuffer, 0u);
    EXPECT_EQ(fb.msFramebuffer, 0u) << "no multisampled part when samples is 0";
    EXPECT_EQ(fb.msColorBuffer, 0u);
    EXPECT_EQ(fb.msDepthBuffer, 0u);
    // Creation returns to the window's framebuffer and no renderbuffer.
    EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
    EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), 0);

    glBindTexture(GL_TEXTURE_2D, fb.colorTexture);
    GLint format = 0, w = 0, h = 0, value = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    EXPECT_EQ(format, GL_RGBA32F);
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    struct {
        GLenum parameter;
        GLint expected;
        const char* name;
    } parameters[] = {{GL_TEXTURE_WRAP_S, GL_REPEAT, "wrap s"},
                      {GL_TEXTURE_WRAP_T, GL_REPEAT, "wrap t"},
                      {GL_TEXTURE_MAG_FILTER, GL_LINEAR, "mag filter"},
                      {GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR, "min filter"},
                      {GL_GENERATE_MIPMAP, GL_TRUE, "generate mipmap"}};
    // Each texture parameter is checked against the table, and the name is printed on failure.
    for (const auto& p : parameters) {
        glGetTexParameteriv(GL_TEXTURE_2D, p.parameter, &value);
        EXPECT_EQ(value, p.expected) << p.name;
    }

    // The colour texture and the depth renderbuffer are attached to this framebuffer. The binding
    // goes back to 0 afterwards, for TearDown's error check.
    glBindFramebuffer(GL_FRAMEBUFFER, fb.framebuffer);
    GLint type = 0, name = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(type, GL_TEXTURE);
    EXPECT_EQ(GLuint(name), fb.colorTexture);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
    EXPECT_EQ(type, GL_RENDERBUFFER);
    EXPECT_EQ(GLuint(name), fb.depthBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Any non-zero switch gives the same multisampled renderbuffers: a request for
// 2 samples (which a driver may round up, llvmpipe to 4).
TEST_F(FrameBufferTest, EveryNonZeroSwitchRequestsTwoSamples) {
    // firstCount is -1 until the first switch records its sample count; every later switch must
    // report the same count.
    GLint firstCount = -1;
    for (int samples : {1, 2, 8}) {
        FrameBuffer fb(samples, 32, 32);
        ASSERT_FALSE(fb.failed) << samples;
        EXPECT_EQ(fb.samples, samples);
        ASSERT_NE(fb.msFramebuffer, 0u);
        ASSERT_NE(fb.msColorBuffer, 0u);
        ASSERT_NE(fb.msDepthBuffer, 0u);
        ASSERT_NE(fb.framebuffer, 0u) << "the resolve target is built too";
        GLint count = -1, format = 0;
        glBindRenderbuffer(GL_RENDERBUFFER, fb.msColorBuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &count);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        // At least 2, not exactly 2, because the driver may round the request up.
        EXPECT_GE(count, 2) << samples;
        EXPECT_EQ(format, GL_RGBA32F);
        GLint depthCount = -1;
        glBindRenderbuffer(GL_RENDERBUFFER, fb.msDepthBuffer);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &depthCount);
        // The depth renderbuffer must have as many samples as the colour one, or the multisampled
        // framebuffer cannot be complete.
        EXPECT_EQ(depthCount, count);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        if (firstCount < 0) firstCount = count;
        EXPECT_EQ(count, firstCount) << "switch " << samples << " asked for another sample count";
    }
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(FrameBufferTest, BindTargetsTheRightFramebufferWithItsOwnViewport) {
    for (int samples : {0, 1}) {
        FrameBuffer fb(samples, 48, 24);
        ASSERT_FALSE(fb.failed);
        fb.bind();
        // With samples the multisampled framebuffer is the one drawn to; without them it is the
        // one holding the texture. Either way the viewport covers exactly 48 x 24.
        EXPECT_EQ(GLuint(integer(GL_FRAMEBUFFER_BINDING)), samples ? fb.msFramebuffer : fb.framebuffer);
        EXPECT_EQ(currentViewport(), Viewport({0, 0, 48, 24}));
        fb.unbind();
    }
}

// Rendering lands in the texture; unbind returns to the window, restores the
// viewport saved at construction (even when the viewport changed in between)
// and leaves the texture bound with every mipmap level rebuilt.
TEST_F(FrameBufferTest, UnbindRestoresTheSavedViewportWithAndWithoutMultisampling) {
    for (int samples : {0, 1}) {
        SCOPED_TRACE(samples ? "multisampled" : "single sample");
        const Viewport window{0, 0, kWindowWidth, kWindowHeight};
        glViewport(window.x, window.y, window.width, window.height);
        FrameBuffer fb(samples, 32, 16);
        ASSERT_FALSE(fb.failed);

        glViewport(5, 6, 7, 8);  // a later change is undone by unbind
        fb.bind();
        drawPattern();
        glBindTexture(GL_TEXTURE_2D, 0);
        fb.unbind();

        EXPECT_EQ(currentViewport(), window);
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_READ_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_DRAW_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_RENDERBUFFER_BINDING), 0);
        EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), fb.colorTexture);

        int w = 0, h = 0;
        std::vector<float> level0 = textureLevel(0, &w, &h);
        ASSERT_EQ(w, 32);
        ASSERT_EQ(h, 16);
        // Texel (x, y, channel c) sits at index (y * w + x) * 4 + c. For example, (30, 14, 0) is
        // (14 * 32 + 30) * 4 = 1912, which lies above the diagonal, in the clear colour.
        auto texel = [&](int x, int y, int c) { return level0[std::size_t((y * w + x) * 4 + c)]; };
        // The clear colour top right, the triangle bottom left (first row = bottom).
        EXPECT_FLOAT_EQ(texel(30, 14, 0), 0.25f);
        EXPECT_FLOAT_EQ(texel(30, 14, 1), 0.5f);
        EXPECT_FLOAT_EQ(texel(30, 14, 2), 0.75f);
        EXPECT_FLOAT_EQ(texel(1, 1, 0), 1.0f);
        EXPECT_FLOAT_EQ(texel(1, 1, 1), 0.0f);

        // Mipmaps from level 0: the last level (1 x 1) is the mean of the picture,
        // between the two colours.
        std::vector<float> level1 = textureLevel(1, &w, &h);
        EXPECT_EQ(w, 16);
        EXPECT_EQ(h, 8);
        // Level 5 of a 32 x 16 texture: the width halves 32 to 16, 8, 4, 2, 1, and the height 16
        // to 8, 4, 2, 1 and stays at 1. Half red (1, 0, 0) and half clear colour averages to about
        // red 0.625 and blue 0.375, inside both bounds.
        std::vector<float> last = textureLevel(5, &w, &h);
        ASSERT_EQ(w, 1);
        ASSERT_EQ(h, 1);
        EXPECT_GT(last[0], 0.4f);
        EXPECT_LT(last[0], 0.85f);
        EXPECT_GT(last[2], 0.2f);
        EXPECT_LT(last[2], 0.55f);
    }
}

TEST_F(FrameBufferTest, MultisampledEdgesAreResolvedIntoTheTexture) {
    FrameBuffer fb(1, 32, 32);
    ASSERT_FALSE(fb.failed);
    fb.bind();
    drawPattern();
    fb.unbind();
    std::vector<float> level0 = textureLevel(0);
    // Along the triangle's diagonal some texels are partly covered: a mix of
    // the two colours that a single-sample target cannot give.
    int mixed = 0;
    for (int x = 0; x < 32; ++x) {
        // Texel (x, 31 - x) runs from the top-left to the bottom-right corner, along the
        // triangle's hypotenuse; the index picks its red channel. The clear colour gives red 0.25
        // and the triangle 1.0, so only a mix falls between 0.3 and 0.95.
        float red = level0[std::size_t(((31 - x) * 32 + x) * 4)];
        if (red > 0.3f && red < 0.95f) ++mixed;
    }
    EXPECT_GT(mixed, 0) << "no anti-aliased texel on the edge";
}

TEST_F(FrameBufferTest, SingleSampleFailureShowsItsMessage) {
    // A 0 x 0 target fails the completeness check. The single-sample message is shown, and the
    // framebuffer under test is left bound.
    FrameBuffer fb(0, 0, 0);  // zero-sized attachments cannot be complete
    EXPECT_TRUE(fb.failed);
    EXPECT_NE(fb.status, GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Failed to initialize FBO!"}));
    EXPECT_EQ(GLuint(integer(GL_FRAMEBUFFER_BINDING)), fb.framebuffer) << "the failed framebuffer stays bound";
}

TEST_F(FrameBufferTest, MultisampledFailureShowsItsMessageAndBuildsNoMore) {
    // When the multisampled part fails, its own message is shown and construction stops.
    // colorTexture and framebuffer stay 0, and the multisampled framebuffer is left bound.
    FrameBuffer fb(1, 0, 0);
    EXPECT_TRUE(fb.failed);
    EXPECT_NE(fb.status, GLenum(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Failed to initialize mFBO!"}));
    EXPECT_EQ(fb.colorTexture, 0u) << "the single-sample part is not built";
    EXPECT_EQ(fb.framebuffer, 0u);
    EXPECT_EQ(GLuint(integer(GL_FRAMEBUFFER_BINDING)), fb.msFramebuffer);
}

}  // namespace
