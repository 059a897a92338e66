#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "gl/gl_context.h"
#include "render/draw2d.h"

namespace {

constexpr float kDigitAdvance = 1139.0f / 2048.0f;    // bold Arial's figures
constexpr float kPercentAdvance = 1821.0f / 2048.0f;  // and its percent sign
constexpr float kLetterAAdvance = 1479.0f / 2048.0f;

// The font is built once for the whole suite, as the program builds it once.
class FontTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        static Draw2D* shared = [] {
            auto* d = new Draw2D;
            d->buildFont();
            return d;
        }();
        font = shared;
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }

    static float modelviewX() {
        float m[16];
        glGetFloatv(GL_MODELVIEW_MATRIX, m);
        return m[12];
    }

    Draw2D* font = nullptr;
};

TEST_F(FontTest, EachByteMovesTheMatrixByItsGlyphsAdvance) {
    struct Case {
        const char* text;
        float advance;
    };
    const Case cases[] = {
        {"", 0.0f},
        {"0%", kDigitAdvance + kPercentAdvance},
        {"100%", 3 * kDigitAdvance + kPercentAdvance},
        {"A\xff" "A", 2 * kLetterAAdvance},  // byte 255 has an empty list: no advance
        {nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        glLoadIdentity();
        font->printText(c.text);
        EXPECT_NEAR(modelviewX(), c.advance, 1e-4);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(FontTest, GlyphsAreSolidsOneEmHighExtrudedTowardsMinusZ) {
    // Capture the vertices of "8" through feedback mode: with glOrtho(-1, 3,
    // -1, 3, -1, 1) on a W x H viewport, eye x maps to window (x + 1) / 4 * W
    // and eye z to window depth (1 - z) / 2. The glyph is turned 30 degrees
    // about y, and the turn undone on the captured vertices. (Mesa's feedback
    // mode passes over all but the first primitive of a display list, so the
    // side walls are looked at in the next test.)
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 3, -1, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    std::vector<GLfloat> buffer(200000);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glRotatef(30.0f, 0.0f, 1.0f, 0.0f);
    font->printText("8");
    const GLint used = glRenderMode(GL_RENDER);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    ASSERT_GT(used, 0) << "the glyph drew nothing";

    const float kCos30 = std::cos(3.14159265f / 6), kSin30 = 0.5f;
    float minX = 9, maxX = -9, minY = 9, maxY = -9;
    int front = 0, back = 0;
    for (GLint i = 0; i < used;) {
        const auto token = GLint(buffer[std::size_t(i++)]);
        ASSERT_EQ(token, GL_POLYGON_TOKEN);
        const auto count = GLint(buffer[std::size_t(i++)]);
        int atFront = 0, atBack = 0;
        for (GLint v = 0; v < count; ++v, i += 3) {
            const float eyeX = buffer[std::size_t(i)] / gltest::kWindowWidth * 4 - 1;
            const float y = buffer[std::size_t(i + 1)] / gltest::kWindowHeight * 4 - 1;
            const float eyeZ = 1 - 2 * buffer[std::size_t(i + 2)];
            const float x = kCos30 * eyeX - kSin30 * eyeZ;
            const float z = kSin30 * eyeX + kCos30 * eyeZ;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
            if (std::abs(z) < 1e-3f) ++atFront;
            else if (std::abs(z + 0.2f) < 1e-3f) ++atBack;
            else ADD_FAILURE() << "vertex at z " << z;
        }
        if (atFront == count) ++front;
        if (atBack == count) ++back;
    }
    EXPECT_GT(front, 0) << "a front face at z = 0";
    EXPECT_EQ(back, front) << "a back face at z = -0.2 mirrors it";
    // The figure sits on the baseline inside its advance, about 0.7 em high.
    EXPECT_NEAR(minY, 0.0f, 0.03f);
    EXPECT_NEAR(maxY, 0.7f, 0.03f);
    EXPECT_GT(minX, 0.0f);
    EXPECT_LT(maxX, kDigitAdvance);
}

TEST_F(FontTest, SideWallsCloseTheSolid) {
    // Seen from its side (turned 90 degrees about y, so glyph depth runs along
    // the window's x), "1" is a slab 0.2 em wide: only walls can cover it.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-1, 3, -1, 3, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    glColor3f(1.0f, 1.0f, 1.0f);
    glRotatef(90.0f, 0.0f, 1.0f, 0.0f);
    font->printText("1");
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);

    auto windowX = [](float x) { return int((x + 1) / 4 * gltest::kWindowWidth); };
    const int y = int((0.35f + 1) / 4 * gltest::kWindowHeight);  // half way up the figure
    EXPECT_EQ(gltest::readPixel(windowX(-0.1f), y).r, 255) << "inside the slab";
    EXPECT_EQ(gltest::readPixel(windowX(-0.3f), y).r, 0) << "behind the back face";
    EXPECT_EQ(gltest::readPixel(windowX(0.1f), y).r, 0) << "in front of the front face";
}

}  // namespace
