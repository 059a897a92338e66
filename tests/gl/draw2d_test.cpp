// Draw2D: the unit quad's orientation, the orthographic frame and
// the state each operation leaves, drawFullscreen, drawLayer, drawAdditive and
// the cross-fade with its process-wide memory. Drawn into the shared window's
// back buffer and read back with glReadPixels.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assets/shader_program.h"
#include "gl/gl_context.h"
#include "render/draw2d.h"

namespace {

using gltest::kWindowHeight;
using gltest::kWindowWidth;
using gltest::Pixel;
using gltest::readPixel;

GLint integer(GLenum what) {
    GLint value = -1;
    glGetIntegerv(what, &value);
    return value;
}

struct Colour {
    unsigned char r, g, b, a;
};

// A GL_NEAREST texture of width x height texels; `texels` row by row, first row first.
GLuint makeTexture(int width, int height, const std::vector<Colour>& texels) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return texture;
}
GLuint solidTexture(Colour c) { return makeTexture(1, 1, {c}); }

::testing::AssertionResult near(Pixel p, int r, int g, int b, int tolerance = 2) {
    if (std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << p.r << ", " << p.g << ", " << p.b << ") is not near (" << r
                                         << ", " << g << ", " << b << ")";
}

class Draw2DTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        gltest::setBaseline();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override {
        if (!gltest::openContext().empty()) return;
        for (GLuint t : textures) glDeleteTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, 0);
        glColor4f(1, 1, 1, 1);
        glDisable(GL_BLEND);
        ShaderProgram::unbind();
        gltest::setBaseline();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    GLuint keep(GLuint texture) {
        textures.push_back(texture);
        return texture;
    }
    GLuint solid(Colour c) { return keep(solidTexture(c)); }

    // What every operation but drawQuad must leave: the matrices as they were
    // and GL_MODELVIEW current.
    void expectMatricesRestored() {
        EXPECT_EQ(integer(GL_MATRIX_MODE), GL_MODELVIEW);
        GLfloat projection[16], modelview[16];
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        for (int i = 0; i < 16; ++i) {
            EXPECT_FLOAT_EQ(projection[i], savedProjection[i]) << "projection " << i;
            EXPECT_FLOAT_EQ(modelview[i], savedModelview[i]) << "modelview " << i;
        }
    }
    void saveMatrices() {
        glGetFloatv(GL_PROJECTION_MATRIX, savedProjection);
        glGetFloatv(GL_MODELVIEW_MATRIX, savedModelview);
    }
    void expectOpaqueWhiteUnblended() {
        GLfloat colour[4];
        glGetFloatv(GL_CURRENT_COLOR, colour);
        EXPECT_EQ(colour[0] + colour[1] + colour[2] + colour[3], 4.0f) << "colour is not (1, 1, 1, 1)";
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
    }

    Draw2D draw;
    std::vector<GLuint> textures;
    GLfloat savedProjection[16] = {}, savedModelview[16] = {};
};

// Texture coordinate (0, 0) lands bottom left: the texture's first row is
// shown at the bottom of the target, its first column at the left.
TEST_F(Draw2DTest, FullscreenShowsTheFirstTextureRowAtTheBottom) {
    const Colour red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 255}, white{255, 255, 255, 255};
    GLuint quadrants = keep(makeTexture(2, 2, {red, green, blue, white}));
    glTranslatef(0.3f, 0.2f, -5.0f);  // the frame loads its own modelview
    saveMatrices();
    glColor4f(1, 1, 1, 1);
    draw.drawFullscreen(quadrants);
    EXPECT_TRUE(near(readPixel(10, 10), 255, 0, 0)) << "bottom left = first texel";
    EXPECT_TRUE(near(readPixel(kWindowWidth - 10, 10), 0, 255, 0)) << "bottom right";
    EXPECT_TRUE(near(readPixel(10, kWindowHeight - 10), 0, 0, 255)) << "top left = first texel of the last row";
    EXPECT_TRUE(near(readPixel(kWindowWidth - 10, kWindowHeight - 10), 255, 255, 255)) << "top right";
    expectMatricesRestored();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), quadrants);
}

TEST_F(Draw2DTest, FullscreenReplacesColourAndDepthAndLeavesBlendingAndColourAlone) {
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glDisable(GL_TEXTURE_2D);
    // Blending as found: enabled with a function that would keep the old colour.
    glEnable(GL_BLEND);
    glBlendFunc(GL_ZERO, GL_ONE);
    glColor4f(0.5f, 1.0f, 1.0f, 1.0f);
    saveMatrices();
    draw.drawFullscreen(solid({200, 100, 50, 255}));
    // The clear removed the blue; blending (ZERO, ONE) then keeps the cleared black.
    EXPECT_TRUE(near(readPixel(80, 60), 0, 0, 0));
    EXPECT_TRUE(glIsEnabled(GL_BLEND)) << "blending as found";
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.5f) << "colour as found";
    glDisable(GL_BLEND);

    // Unblended, with the current colour modulating the texture.
    glColor4f(1, 1, 1, 1);
    draw.drawFullscreen(solid({200, 100, 50, 255}));
    EXPECT_TRUE(near(readPixel(80, 60), 200, 100, 50));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << "texturing enabled by drawFullscreen";
    GLfloat depth = 0;
    glReadPixels(80, 60, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    EXPECT_NEAR(depth, 0.0f, 1e-3) << "the quad sits at depth 0";
    expectMatricesRestored();
}

TEST_F(Draw2DTest, LayerAtHalfWidthCoversExactlyTheRightHalf) {
    saveMatrices();
    draw.drawLayer(solid({255, 0, 0, 255}), 0.5f, 0.0f, 1.0f);
    std::vector<unsigned char> rgba(std::size_t(kWindowWidth) * kWindowHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int wrong = 0;
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            const unsigned char* p = &rgba[std::size_t((y * kWindowWidth + x) * 4)];
            bool red = p[0] == 255 && p[1] == 0 && p[2] == 0;
            bool black = p[0] == 0 && p[1] == 0 && p[2] == 0;
            if (x < kWindowWidth / 2 ? !black : !red) ++wrong;
        }
    EXPECT_EQ(wrong, 0) << "pixels outside the right half covered, or inside it not";
    expectMatricesRestored();
    expectOpaqueWhiteUnblended();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
}

struct LayerCase {
    float x, y;
    int probeX, probeY;  // window pixel (origin bottom left)
    bool covered;
};

TEST_F(Draw2DTest, LayerOffsetsAreFractionsOfTheTargetWithYDownward) {
    const LayerCase cases[] = {
        {0.0f, 0.0f, 0, 0, true},
        {0.0f, 0.0f, kWindowWidth - 1, kWindowHeight - 1, true},
        {1.0f, 0.0f, kWindowWidth - 1, 60, false},   // entirely outside
        {0.0f, 1.0f, 80, 0, false},                  // entirely outside
        {0.0f, 0.25f, 80, kWindowHeight - 1, false},  // moved down: the top quarter is free
        {0.0f, 0.25f, 80, 0, true},
        {0.0f, -0.25f, 80, 0, false},                 // moved up: the bottom quarter is free
        {0.0f, -0.25f, 80, kWindowHeight - 1, true},
    };
    for (const LayerCase& c : cases) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw.drawLayer(solid({0, 255, 0, 255}), c.x, c.y, 1.0f);
        Pixel p = readPixel(c.probeX, c.probeY);
        EXPECT_EQ(p.g, c.covered ? 255 : 0) << "x " << c.x << " y " << c.y << " at " << c.probeX << ", " << c.probeY;
    }
}

TEST_F(Draw2DTest, LayersBlendByAlphaAndNeverHideEachOtherByDepth) {
    draw.drawLayer(solid({255, 0, 0, 255}), 0.0f, 0.0f, 1.0f);
    // Half the colour alpha over red: half blue, half red.
    draw.drawLayer(solid({0, 0, 255, 255}), 0.0f, 0.0f, 0.5f);
    EXPECT_TRUE(near(readPixel(80, 60), 128, 0, 128));
    // The texture's own alpha scales too (GL_MODULATE).
    draw.drawLayer(solid({0, 255, 0, 128}), 0.0f, 0.0f, 1.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 64, 128, 64));
    expectOpaqueWhiteUnblended();
}

TEST_F(Draw2DTest, AdditiveAddsScaledByAlphaAndLeavesTexturingAsFound) {
    draw.drawFullscreen(solid({100, 50, 20, 255}));
    saveMatrices();
    draw.drawAdditive(solid({100, 100, 100, 255}), 0.5f);
    EXPECT_TRUE(near(readPixel(80, 60), 150, 100, 70));
    expectMatricesRestored();
    expectOpaqueWhiteUnblended();

    glDisable(GL_TEXTURE_2D);
    draw.drawAdditive(solid({100, 100, 100, 255}), 1.0f);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D)) << "drawAdditive does not enable texturing";
    glEnable(GL_TEXTURE_2D);
}

// The cross-fade's memory is process-wide: each test starts a pair of its own
// (fresh texture names), which restarts the fade whatever ran before.
TEST_F(Draw2DTest, CrossfadeRunsFromAToBOverItsDurationAndStaysComplete) {
    GLuint a = solid({255, 0, 0, 255});
    GLuint b = solid({0, 255, 0, 255});
    const float start = 16.0f;

    saveMatrices();
    draw.drawCrossfade(a, b, start, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 255, 0, 0)) << "at its start: A only";
    expectMatricesRestored();
    expectOpaqueWhiteUnblended();
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(GLuint(integer(GL_TEXTURE_BINDING_2D)), b) << "the last texture drawn stays bound";

    // Half way: A at alpha 0.5 over the cleared black, then B at alpha 0.5 over that.
    draw.drawCrossfade(a, b, start + 5.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 64, 128, 0)) << "half way";

    draw.drawCrossfade(a, b, start + 10.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 0, 255, 0)) << "after 10 s: B only";
    draw.drawCrossfade(a, b, start + 60.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 0, 255, 0)) << "f is capped at 1";

    // A time before the start: negative f, A shows fully.
    draw.drawCrossfade(a, b, start - 3.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 255, 0, 0)) << "before the start";

    // A later stretch passing the same pair: the start is kept, B at once.
    draw.drawCrossfade(a, b, 110.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 0, 255, 0)) << "second pass of the same pair";
    expectOpaqueWhiteUnblended();
}

TEST_F(Draw2DTest, CrossfadeRestartsForANewPair) {
    GLuint a = solid({255, 0, 0, 255});
    GLuint b = solid({0, 255, 0, 255});
    GLuint c = solid({0, 0, 255, 255});
    draw.drawCrossfade(a, b, 0.0f, 10.0f);
    draw.drawCrossfade(a, b, 20.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 0, 255, 0));

    // Only B changes: a new pair, the fade starts again at this call's time.
    draw.drawCrossfade(a, c, 30.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 255, 0, 0)) << "new pair: A only at its start";
    draw.drawCrossfade(a, c, 35.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 64, 0, 128)) << "new pair half way";

    // Back to the first pair: a change again, so it restarts too.
    draw.drawCrossfade(a, b, 50.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 255, 0, 0)) << "the old pair again restarts";
    // Swapping A and B is a different pair as well.
    draw.drawCrossfade(b, a, 70.0f, 10.0f);
    EXPECT_TRUE(near(readPixel(80, 60), 0, 255, 0)) << "swapped pair: its A (green) only";
}

TEST_F(Draw2DTest, CrossfadeClearsTheTargetAndUnbindsTheProgram) {
    ShaderProgram program("Data/Shaders/Filters.vert", "Data/Shaders/Filters.frag");
    ASSERT_EQ(program.compileStatus(), 1) << "run from the build folder, which holds Data/Shaders";
    program.bind();
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    GLuint a = solid({255, 0, 0, 128});  // half transparent: what shows through is the cleared black
    GLuint b = solid({0, 255, 0, 255});
    draw.drawCrossfade(a, b, 1.0f, 10.0f);
    EXPECT_EQ(integer(GL_CURRENT_PROGRAM), 0);
    EXPECT_TRUE(near(readPixel(80, 60), 128, 0, 0)) << "the old blue was cleared";
}

TEST_F(Draw2DTest, QuadChangesNoState) {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 1, 1, 0, 0, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_DEPTH_TEST);
    glBindTexture(GL_TEXTURE_2D, solid({10, 20, 30, 255}));
    saveMatrices();
    draw.drawQuad();
    EXPECT_TRUE(near(readPixel(80, 60), 10, 20, 30));
    expectMatricesRestored();
    glEnable(GL_DEPTH_TEST);
}

}  // namespace
