// PostProcessor with the real filter program from the build's
// Data/Shaders: what init builds and sets, the three failures, and apply in both
// modes: the glow spreads a bright line, (true, ...) accumulates in the scene
// buffer, radius 0 adds an unfiltered copy, multisampling gives the same image.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <vector>

#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/post_processor.h"
#include "support/scratch_folder.h"

namespace {

using gltest::kWindowHeight;
using gltest::kWindowWidth;

GLint integer(GLenum what) {
    // Starts at -1, so a query that writes nothing shows up as -1 rather than a plausible 0.
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

// Draws into the bound target, in pixel coordinates (origin bottom left), an
// axis-aligned white rectangle on black; depth test off meanwhile.
void drawRectangle(float x0, float y0, float x1, float y1, float grey = 1.0f) {
    glClearColor(0, 0, 0, 0);
    // The clear leaves only the rectangle in the target. A line drawn from y 60 to 61 fills
    // exactly row 60.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    // Both matrices are pushed and later popped, so the caller's projection and modelview survive
    // the call.
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, kWindowWidth, 0, kWindowHeight, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glColor4f(grey, grey, grey, 1.0f);
    glRectf(x0, y0, x1, y1);
    // Back to white, so later textured draws are not tinted by the grey.
    glColor4f(1, 1, 1, 1);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Depth test and texturing are switched on again whatever their state was before the call.
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}

// The red channel of the window's column x (rows bottom to top), 0..255.
std::vector<int> windowColumn(int x) {
    std::vector<int> column;
    // Index y is the window row counted from the bottom, matching drawRectangle's coordinates.
    for (int y = 0; y < kWindowHeight; ++y) column.push_back(gltest::readPixel(x, y).r);
    return column;
}
std::vector<int> windowRow(int y) {
    std::vector<int> row;
    for (int x = 0; x < kWindowWidth; ++x) row.push_back(gltest::readPixel(x, y).r);
    return row;
}

// The red channel of a framebuffer's colour texture (level 0), as floats, column x.
std::vector<float> textureColumn(const FrameBuffer& fb, int x) {
    // Four floats per texel. The red value of texel (x, y) sits at (y * width + x) * 4, so for a
    // width of 160 texel (80, 60) is at 38720.
    std::vector<float> texels(std::size_t(fb.width) * fb.height * 4);
    glBindTexture(GL_TEXTURE_2D, fb.colorTexture);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    std::vector<float> column;
    for (int y = 0; y < fb.height; ++y) column.push_back(texels[std::size_t((y * fb.width + x) * 4)]);
    return column;
}

int countAbove(const std::vector<int>& values, int threshold) {
    // Strictly greater than the threshold. Dark noise at or below it does not count.
    return int(std::count_if(values.begin(), values.end(), [&](int v) { return v > threshold; }));
}
int countAbove(const std::vector<float>& values, float threshold) {
    return int(std::count_if(values.begin(), values.end(), [&](float v) { return v > threshold; }));
}

class PostProcessorTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        gltest::setBaseline();
        shownMessages().clear();
    }
    void TearDown() override {
        // Cleanup runs only when openContext() returns an empty result. Otherwise the GL state is
        // left as it is.
        if (!gltest::openContext().empty()) return;
        ShaderProgram::unbind();
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        gltest::setBaseline();
        // With everything unbound, any remaining error came from the test itself.
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // Window-sized, as initGlState makes it.
    static std::unique_ptr<PostProcessor> make(int samples) {
        auto post = std::make_unique<PostProcessor>(samples, kWindowWidth, kWindowHeight);
        // EXPECT rather than ASSERT, so a failed build is still returned to the caller.
        EXPECT_FALSE(post->failed);
        return post;
    }
    static void expectBackOnTheWindow() {
        // After apply, the window framebuffer must be bound, no program current, and the viewport
        // the full window.
        EXPECT_EQ(integer(GL_FRAMEBUFFER_BINDING), 0);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], kWindowWidth);
        EXPECT_EQ(viewport[3], kWindowHeight);
    }
};

TEST_F(PostProcessorTest, InitBuildsThreeWindowSizedBuffersTheDraw2DAndTheFilter) {
    // 0 is the plain path and 1 the multisampled path. Both must build the same buffers and
    // program.
    for (int samples : {0, 1}) {
        PostProcessor post(samples, kWindowWidth, kWindowHeight);
        ASSERT_FALSE(post.failed);
        EXPECT_TRUE(shownMessages().empty());
        EXPECT_EQ(post.samples, samples);
        for (FrameBuffer* fb : {post.workBuffer, post.blurBuffer, post.sceneBuffer}) {
            ASSERT_NE(fb, nullptr);
            EXPECT_FALSE(fb->failed);
            EXPECT_EQ(fb->width, kWindowWidth);
            EXPECT_EQ(fb->height, kWindowHeight);
            EXPECT_EQ(fb->samples, samples);
        }
        EXPECT_NE(post.workBuffer, post.blurBuffer);
        EXPECT_NE(post.blurBuffer, post.sceneBuffer);
        ASSERT_NE(post.draw2D, nullptr);
        ASSERT_NE(post.filter, nullptr);
        EXPECT_EQ(post.filter->compileStatus(), 1);
        EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0) << "init leaves no program current";

        // The fixed uniforms, read back from the program.
        GLhandleARB program = post.filter->program;
        auto intValue = [&](const char* name) {
            // -99 is a sentinel that no fixed uniform holds.
            GLint v = -99;
            glGetUniformivARB(program, glGetUniformLocationARB(program, name), &v);
            return v;
        };
        auto floats = [&](const char* name) {
            std::vector<GLfloat> v(4, -99.0f);
            glGetUniformfvARB(program, glGetUniformLocationARB(program, name), v.data());
            return v;
        };
        EXPECT_EQ(intValue("filterNumber"), 1);
        EXPECT_EQ(intValue("filterMap"), 0);
        EXPECT_FLOAT_EQ(floats("colorLine")[0], 0.5f);
        EXPECT_EQ(floats("colorValue1"), (std::vector<GLfloat>{1, 1, 1, 1}));
        EXPECT_EQ(floats("colorValue2"), (std::vector<GLfloat>{0, 0, 0, 1}));
    }
}

TEST_F(PostProcessorTest, FilterStepsAreRadiusPixelsOfTheSavedViewport) {
    std::unique_ptr<PostProcessor> post = make(0);
    // filterVec2 keeps the step of the last pass. That is 3 pixels as a fraction of the width, for
    // example 3/160 = 0.01875 for a window 160 pixels wide.
    post->apply(false, 3.0f);
    GLhandleARB program = post->filter->program;
    GLfloat step[2] = {-1, -1};
    glGetUniformfvARB(program, glGetUniformLocationARB(program, "filterVec2"), step);
    EXPECT_FLOAT_EQ(step[0], 3.0f / kWindowWidth) << "the horizontal pass is the last one";
    EXPECT_FLOAT_EQ(step[1], 0.0f);
    expectBackOnTheWindow();
}

// The glow: a one-pixel line becomes a wider band, spread across the line in
// both directions, and the line itself stays (scene + filtered scene).
TEST_F(PostProcessorTest, GlowMakesABrightLineWider) {
    std::unique_ptr<PostProcessor> post = make(0);
    struct {
        const char* name;
        float x0, y0, x1, y1;
        bool horizontal;
    } lines[] = {{"horizontal line", 0, 60, float(kWindowWidth), 61, true},
                 {"vertical line", 80, 0, 81, float(kWindowHeight), false}};
    for (const auto& line : lines) {
        SCOPED_TRACE(line.name);
        post->sceneBuffer->bind();
        drawRectangle(line.x0, line.y0, line.x1, line.y1);
        post->sceneBuffer->unbind();

        // Without the glow the line is one pixel wide.
        post->draw2D->drawFullscreen(post->sceneBuffer->colorTexture);
        // Measured across the line: column 80 for the horizontal line, row 60 for the vertical
        // one.
        std::vector<int> plain = line.horizontal ? windowColumn(80) : windowRow(60);
        EXPECT_EQ(countAbove(plain, 8), 1);

        post->apply(false, 3.0f);
        expectBackOnTheWindow();
        std::vector<int> glow = line.horizontal ? windowColumn(80) : windowRow(60);
        const int centre = line.horizontal ? 60 : 80;
        // The scene value 1.0 plus its glow clamps at 255 in the 8-bit window.
        EXPECT_EQ(glow[centre], 255) << "the line itself stays at full brightness";
        EXPECT_GE(countAbove(glow, 8), 7) << "the glow spreads the line over several pixels";
        for (int d = 1; d <= 3; ++d) {
            EXPECT_GT(glow[centre - d], 10) << "distance " << d;
            EXPECT_GT(glow[centre + d], 10) << "distance " << d;
        }
        // Smooth: falling steadily with distance, the same on both sides.
        for (int d = 1; d <= 12; ++d) {
            // A strict fall is required only beyond the first step and while the previous value is
            // above 1. The centre is clamped at 255, so its neighbour may equal it, and values of
            // 0 or 1 may repeat.
            if (glow[centre + d - 1] > 1 && d > 1)
                EXPECT_LT(glow[centre + d], glow[centre + d - 1]) << "distance " << d;
            else
                EXPECT_LE(glow[centre + d], glow[centre + d - 1]) << "distance " << d;
            // Symmetry within one level, allowing for 8-bit rounding.
            EXPECT_NEAR(glow[centre - d], glow[centre + d], 1) << "distance " << d;
        }
        EXPECT_LE(glow[centre + 20], 1) << "the glow has a limited reach";

        // Along the line nothing changes: both passes see the same line.
        std::vector<int> along = line.horizontal ? windowRow(centre + 2) : windowColumn(centre + 2);
        EXPECT_NEAR(*std::min_element(along.begin() + 10, along.end() - 10),
                    *std::max_element(along.begin() + 10, along.end() - 10), 2);
    }
}

TEST_F(PostProcessorTest, AGreaterRadiusGlowsWider) {
    std::unique_ptr<PostProcessor> post = make(0);
    int widths[2] = {};
    const float radii[2] = {2.0f, 6.0f};
    for (int i = 0; i < 2; ++i) {
        post->sceneBuffer->bind();
        drawRectangle(0, 60, float(kWindowWidth), 61);
        post->sceneBuffer->unbind();
        post->apply(false, radii[i]);
        // Threshold 4 counts even the faint tail of the glow.
        widths[i] = countAbove(windowColumn(80), 4);
    }
    // Radius 6 must light at least five more pixels in the column than radius 2.
    EXPECT_GT(widths[1], widths[0] + 4);
}

TEST_F(PostProcessorTest, ApplyToTheWindowLeavesTheSceneBufferUnchanged) {
    std::unique_ptr<PostProcessor> post = make(0);
    post->sceneBuffer->bind();
    drawRectangle(0, 60, float(kWindowWidth), 61);
    post->sceneBuffer->unbind();
    std::vector<float> before = textureColumn(*post->sceneBuffer, 80);
    post->apply(false, 3.0f);
    // Exact float comparison: apply(false, ...) only reads the scene buffer.
    EXPECT_EQ(textureColumn(*post->sceneBuffer, 80), before);
}

// apply(true, ...) writes scene + glow back into the scene buffer, so a second
// call glows the glowing scene again: brighter and wider.
TEST_F(PostProcessorTest, ApplyingToTheSceneBufferTwiceGlowsTwice) {
    std::unique_ptr<PostProcessor> post = make(0);
    post->sceneBuffer->bind();
    drawRectangle(0, 60, float(kWindowWidth), 61);
    post->sceneBuffer->unbind();
    std::vector<float> scene = textureColumn(*post->sceneBuffer, 80);

    post->apply(true, 3.0f);
    expectBackOnTheWindow();
    std::vector<float> once = textureColumn(*post->sceneBuffer, 80);
    post->apply(true, 3.0f);
    std::vector<float> twice = textureColumn(*post->sceneBuffer, 80);

    // Before any glow, row 60 holds exactly 1.0, and no other texel in the column is above 0.01.
    EXPECT_FLOAT_EQ(scene[60], 1.0f);
    EXPECT_EQ(countAbove(scene, 0.01f), 1);
    EXPECT_GT(once[60], 1.0f) << "scene + its glow (the float buffer keeps values above 1)";
    EXPECT_GT(countAbove(once, 0.01f), countAbove(scene, 0.01f));
    EXPECT_GT(countAbove(twice, 0.01f), countAbove(once, 0.01f)) << "the second glow is wider";
    // The added light (result - scene) at least doubles near the line.
    for (int d = -4; d <= 4; ++d) {
        const float glowOnce = once[60 + d] - scene[60 + d];
        const float glowTwice = twice[60 + d] - scene[60 + d];
        EXPECT_GT(glowOnce, 0.0f) << "distance " << d;
        // The second pass blurs scene plus glow, so it adds more than twice the first glow. If
        // glowOnce is 0.1, glowTwice must exceed 0.2.
        EXPECT_GT(glowTwice, 2.0f * glowOnce) << "distance " << d;
    }
}

TEST_F(PostProcessorTest, RadiusZeroAddsAnUnfilteredCopy) {
    std::unique_ptr<PostProcessor> post = make(0);
    post->sceneBuffer->bind();
    // A uniform grey of 0.25 over the whole window, so a zero step samples the same value
    // everywhere.
    drawRectangle(0, 0, float(kWindowWidth), float(kWindowHeight), 0.25f);
    post->sceneBuffer->unbind();
    post->apply(false, 0.0f);
    GLhandleARB program = post->filter->program;
    GLfloat step[2] = {-1, -1};
    glGetUniformfvARB(program, glGetUniformLocationARB(program, "filterVec2"), step);
    EXPECT_EQ(step[0], 0.0f);
    EXPECT_EQ(step[1], 0.0f);
    // 0.25 + 0.25 = 0.5, which is 127.5 of 255; that rounds to 128, within 2.
    EXPECT_NEAR(gltest::readPixel(80, 60).r, 128, 2) << "0.25 + 0.25";
}

TEST_F(PostProcessorTest, MultisamplingGivesTheSameGlowUpToAntiAliasing) {
    // Indexed by the sample count, 0 or 1.
    std::vector<int> columns[2];
    for (int samples : {0, 1}) {
        std::unique_ptr<PostProcessor> post = make(samples);
        post->sceneBuffer->bind();
        drawRectangle(0, 60, float(kWindowWidth), 61);
        post->sceneBuffer->unbind();
        post->apply(false, 3.0f);
        expectBackOnTheWindow();
        columns[samples] = windowColumn(80);
    }
    // Each row may differ by up to 6 of 255, for the edge smoothing of the multisampled line.
    for (int y = 0; y < kWindowHeight; ++y) EXPECT_NEAR(columns[0][y], columns[1][y], 6) << "row " << y;
}

TEST_F(PostProcessorTest, AFramebufferThatFailsStopsInitWithItsMessage) {
    // A 0 by 0 size makes the first framebuffer fail. workBuffer exists, but nothing after it is
    // built.
    PostProcessor post(0, 0, 0);
    EXPECT_TRUE(post.failed);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Failed to initialize FBO!"}));
    EXPECT_NE(post.workBuffer, nullptr);
    EXPECT_EQ(post.blurBuffer, nullptr) << "nothing more is built";
    EXPECT_EQ(post.sceneBuffer, nullptr);
    EXPECT_EQ(post.draw2D, nullptr);
    EXPECT_EQ(post.filter, nullptr);
}

TEST_F(PostProcessorTest, MissingShaderExtensionsAreReported) {
    for (GLboolean* flag : {&__GLEW_ARB_vertex_shader, &__GLEW_ARB_fragment_shader}) {
        shownMessages().clear();
        // The flag is restored right after construction, so the next flag and later tests see the
        // real value.
        const GLboolean saved = *flag;
        *flag = GL_FALSE;
        PostProcessor post(0, kWindowWidth, kWindowHeight);
        *flag = saved;
        EXPECT_TRUE(post.failed);
        EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Vertex and fragment shaders not supported!"}));
        // The Draw2D is built before the extension check. The filter is not built at all.
        EXPECT_NE(post.draw2D, nullptr) << "the Draw2D comes before the test";
        EXPECT_EQ(post.filter, nullptr);
    }
}

// The failed program is left "bound"; GL refuses to make a
// program that failed to link current (GL_INVALID_OPERATION), so none is.
TEST_F(PostProcessorTest, AFragmentShaderErrorIsReported) {
    std::unique_ptr<PostProcessor> post;
    {
        ScratchFolder folder("emberwick-filters-");
        std::ofstream(folder.path() / "Data" / "Shaders" / "Filters.frag", std::ios::trunc) << "void main() { not GLSL }\n";
        post = std::make_unique<PostProcessor>(0, kWindowWidth, kWindowHeight);
    }
    EXPECT_TRUE(post->failed);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Error compiling filter shader"}));
    ASSERT_NE(post->filter, nullptr);
    // 0 here, against 1 for the program that builds.
    EXPECT_EQ(post->filter->compileStatus(), 0);
    // glGetError also clears the flag, so TearDown's own error check starts clean.
    EXPECT_EQ(glGetError(), GLenum(GL_INVALID_OPERATION)) << "from binding the unlinked program";
}

}  // namespace
