// The studio's HUD, drawn through the tools UI: readable text and a timeline
// bar where timelineSecondsAt finds it, over dark and bright frames and under
// ImGui's windows; report lines cut to the window, coloured by kind and
// limited in number; every piece of GL state the next frame depends on is as
// the UI's drawing found it; the bar's mapping from window points to music
// time.
#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gl/tools_ui_fixture.h"
#include "studio/hud.h"

namespace {

using gltest::kWindowHeight;
using gltest::kWindowWidth;

struct Rgba {
    int r, g, b, a;
    int brightness() const { return (r + g + b) / 3; }
};

// The whole colour buffer of the bound read framebuffer, rows top-down (as
// window coordinates count them). Leaves the pack state alone: rows of RGBA
// bytes in a window this wide are aligned for every GL_PACK_ALIGNMENT.
std::vector<Rgba> readImage() {
    std::vector<unsigned char> bytes(std::size_t(kWindowWidth) * kWindowHeight * 4);
    glReadPixels(0, 0, kWindowWidth, kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, bytes.data());
    std::vector<Rgba> image(std::size_t(kWindowWidth) * kWindowHeight);
    for (int y = 0; y < kWindowHeight; ++y)
        for (int x = 0; x < kWindowWidth; ++x) {
            const unsigned char* p = &bytes[(std::size_t(kWindowHeight - 1 - y) * kWindowWidth + std::size_t(x)) * 4];
            image[std::size_t(y) * kWindowWidth + std::size_t(x)] = Rgba{p[0], p[1], p[2], p[3]};
        }
    return image;
}

Rgba at(const std::vector<Rgba>& image, int x, int y) { return image[std::size_t(y) * kWindowWidth + std::size_t(x)]; }

// The rows of the window where timelineSecondsAt finds the bar, at mid-width.
struct BarRows {
    int first = -1, last = -1;
    int middle() const { return (first + last) / 2; }
};
BarRows barRows(int width, int height, double end) {
    BarRows rows;
    double seconds = 0;
    for (int y = 0; y < height; ++y)
        if (hud::timelineSecondsAt(width / 2, y, width, height, end, seconds)) {
            if (rows.first < 0) rows.first = y;
            rows.last = y;
        }
    return rows;
}

// The column of row `y` whose time is nearest `target`.
int columnNearest(int y, double end, double target) {
    int best = -1;
    double bestDistance = 1e9, seconds = 0;
    for (int x = 0; x < kWindowWidth; ++x)
        if (hud::timelineSecondsAt(x, y, kWindowWidth, kWindowHeight, end, seconds) &&
            std::fabs(seconds - target) < bestDistance) {
            best = x;
            bestDistance = std::fabs(seconds - target);
        }
    return best;
}

class HudTest : public ToolsUiTest {
protected:
    void SetUp() override {
        ToolsUiTest::SetUp();
        view.seconds = 62.5;
        view.endSeconds = 125.0;
        view.row = 62.5 * 50.0 / 3.0;
        view.fps = 4.2;
        view.frameMs = 238;
        view.segment = "Crossfade";
        view.boundaries = {100.0};
        view.paused = true;
    }
    // One frame of the tools UI with the HUD in it, as the studio draws it;
    // `windows` adds ImGui windows after the HUD.
    void drawHud(const std::function<void()>& windows = {}) {
        ui.beginFrame(kWindowWidth, kWindowHeight, 1.0 / 60.0);
        hud::addToUiFrame(view, kWindowWidth, kWindowHeight);
        if (windows) windows();
        ui.draw();
    }

    std::vector<Rgba> hudOver(float grey, const std::function<void()>& windows = {}) {
        glClearColor(grey, grey, grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0, 0, 0, 0);
        drawHud(windows);
        return readImage();
    }

    HudView view;
};

TEST_F(HudTest, TextAndTimelineStandOutFromDarkAndBrightFrames) {
    for (float grey : {0.0f, 1.0f}) {
        SCOPED_TRACE(grey);
        const int background = int(grey * 255);
        const std::vector<Rgba> image = hudOver(grey);

        // The text block's corner: glyph pixels bright, the panel behind them
        // dark, over either frame.
        int bright = 0, dark = 0;
        for (int y = 10; y < 60; ++y)
            for (int x = 10; x < 70; ++x) {
                const int b = at(image, x, y).brightness();
                bright += b >= 200;
                dark += b <= 110;
            }
        EXPECT_GT(bright, 60) << "text";
        EXPECT_GT(dark, 600) << "panel";
        EXPECT_EQ(at(image, kWindowWidth - 2, 40).brightness(), background) << "beside the panel the frame shows";

        // The bar where the pointer finds it: played part, play head, the rest
        // of the track, a segment tick rising above the bar.
        const BarRows rows = barRows(kWindowWidth, kWindowHeight, view.endSeconds);
        ASSERT_GE(rows.first, kWindowHeight / 2);
        const int y = rows.middle();
        const int head = columnNearest(y, view.endSeconds, view.seconds);
        ASSERT_GT(head, 20);
        const Rgba played = at(image, head - 15, y), track = at(image, head + 10, y), headPixel = at(image, head, y);
        EXPECT_GT(played.b, played.r + 40) << "played part";
        EXPECT_GT(std::abs(track.brightness() - background), 40) << "track";
        EXPECT_LT(std::abs(track.r - track.b), 10) << "track";
        EXPECT_GE(headPixel.r, 230) << "a paused play head is amber";
        EXPECT_GE(headPixel.g, 160) << "a paused play head is amber";
        EXPECT_LE(headPixel.b, 120) << "a paused play head is amber";
        const int tick = columnNearest(y, view.endSeconds, 100.0);
        EXPECT_GE(at(image, tick, rows.first + 2).brightness(), 200) << "tick above the bar";
        EXPECT_LE(at(image, tick + 2, rows.first + 2).brightness(), 110) << "beside the tick";
        EXPECT_EQ(at(image, kWindowWidth / 2, kWindowHeight - 1).brightness(), background) << "below the bar";
    }
}

TEST_F(HudTest, ImGuiWindowsStayOverIt) {
    const ImU32 windowColour = IM_COL32(40, 40, 160, 255);
    const std::vector<Rgba> image = hudOver(1.0f, [&] {
        ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ImGui::SetNextWindowSize(ImVec2(float(kWindowWidth), 70.0f));
        ImGui::PushStyleColor(ImGuiCol_WindowBg, windowColour);
        ImGui::Begin("##over the HUD", nullptr, ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoSavedSettings);
        ImGui::End();
        ImGui::PopStyleColor();
    });
    // Where the text block's corner is, the window shows alone.
    int other = 0;
    for (int y = 10; y < 60; ++y)
        for (int x = 10; x < 70; ++x) {
            const Rgba p = at(image, x, y);
            other += std::abs(p.r - 40) > 1 || std::abs(p.g - 40) > 1 || std::abs(p.b - 160) > 1;
        }
    EXPECT_EQ(other, 0);
}

// What a HUD colour looks like, from its draw list's vertices.
struct Hue {
    int r, g, b;
    explicit Hue(ImU32 colour)
        : r(int(colour & 0xFF)), g(int((colour >> 8) & 0xFF)), b(int((colour >> 16) & 0xFF)) {}
    bool red() const { return r > g + 80 && r > b + 80; }
    bool green() const { return g > r + 60 && g > b + 60; }
    bool amber() const { return r > 200 && g > 150 && g < 220 && b < 100; }
};

// In a window of the studio's size the report has room: a line wider than
// the window is cut inside it, each kind has its colour, and lines past
// hud::kReportLines are not drawn. Read from the frame's background draw list.
TEST_F(HudTest, ReportLinesAreCutToTheWindowColouredAndLimited) {
    constexpr int kWidth = 1280, kHeight = 720;
    using Kind = HudReportLine::Kind;
    view.paused = false;  // amber is the notice's alone
    std::string wide = "shaders/scene.frag: 0:12(3): error:";
    while (wide.size() < 600) wide += " syntax error, unexpected IDENTIFIER";
    view.report = {{wide, Kind::Failed}};
    while (int(view.report.size()) < hud::kReportLines - 1) view.report.push_back({"a detail", Kind::Detail});
    view.report.push_back({"the last line shown", Kind::Notice});
    for (int i = 0; i < 4; ++i) view.report.push_back({"past the limit", Kind::Reloaded});

    ui.beginFrame(kWidth, kHeight, 1.0 / 60.0);
    hud::addToUiFrame(view, kWidth, kHeight);
    const ImVector<ImDrawVert>& vertices = ImGui::GetBackgroundDrawList()->VtxBuffer;
    float widestFailed = 0.0f;
    int amber = 0, green = 0, outside = 0;
    for (const ImDrawVert& v : vertices) {
        outside += v.pos.x < 0.0f || v.pos.y < 0.0f || v.pos.x > kWidth - 5.0f || v.pos.y > kHeight - 5.0f;
        const Hue hue(v.col);
        if (hue.red()) widestFailed = std::max(widestFailed, v.pos.x);
        amber += hue.amber();
        green += hue.green();
    }
    ui.draw();

    EXPECT_EQ(outside, 0) << "everything inside the window's margin";
    EXPECT_GT(widestFailed, kWidth / 2.0f) << "the wide line is cut, not dropped";
    EXPECT_LE(widestFailed, kWidth - 8.0f - 5.0f) << "the wide line ends inside its panel";
    EXPECT_GT(amber, 0) << "the notice, the last line shown";
    EXPECT_EQ(green, 0) << "lines past the limit";
}

// The pass panel at the top right of a studio-sized window: a bar per pass
// that ran, as wide as its share of the frame, in pass order and then the
// work between passes; or, on a GL without timer queries, the amber line that
// says so and no bars; nothing before the first timed frame. Read from the
// frame's background draw list.
TEST_F(HudTest, PassBarsShowEachPassAsItsShareOfTheFrame) {
    constexpr int kWidth = 1280, kHeight = 720;
    view.paused = false;  // amber is the missing timer's alone
    PassTimes timed;
    timed.frame = 7;
    timed.frameMs = 10.0;
    timed.passMs[int(Pass::Scene)] = 6.0;
    timed.passMs[int(Pass::Glow)] = 3.0;  // 1 ms between passes
    struct {
        const char* what;
        PassTimes times;
        bool unavailable;
        std::vector<float> widths;  // top to bottom
    } cases[] = {
        {"timed", timed, false, {60.0f, 30.0f, 10.0f}},
        {"no timer queries", timed, true, {}},
        {"no frame yet", PassTimes{}, false, {}},
    };
    for (auto& c : cases) {
        view.passTimes = c.times;
        view.passTimesUnavailable = c.unavailable;
        ui.beginFrame(kWidth, kHeight, 1.0 / 60.0);
        hud::addToUiFrame(view, kWidth, kHeight);
        // A filled rectangle is four vertices of its colour in a row.
        std::map<float, std::pair<float, float>> bars;  // top -> left, right
        int amberRight = 0;
        const ImVector<ImDrawVert>& vertices = ImGui::GetBackgroundDrawList()->VtxBuffer;
        for (int i = 0; i < vertices.Size; ++i) {
            const Hue hue(vertices[i].col);
            if (vertices[i].pos.x > kWidth / 2.0f && hue.amber()) ++amberRight;
            if (!(hue.b > 200 && hue.b > hue.r + 100 && vertices[i].pos.y < kHeight / 2.0f) || i + 4 > vertices.Size)
                continue;
            float left = vertices[i].pos.x, right = left, top = vertices[i].pos.y;
            for (int k = 1; k < 4; ++k) {
                left = std::min(left, vertices[i + k].pos.x);
                right = std::max(right, vertices[i + k].pos.x);
                top = std::min(top, vertices[i + k].pos.y);
            }
            bars[top] = {left, right};
            i += 3;
        }
        ui.draw();
        std::vector<float> widths;
        for (const auto& bar : bars) {
            EXPECT_GT(bar.second.first, kWidth / 2.0f) << c.what << ": bars at the right";
            widths.push_back(bar.second.second - bar.second.first);
        }
        EXPECT_EQ(widths, c.widths) << c.what;
        EXPECT_EQ(amberRight > 0, c.unavailable) << c.what;
    }
}

// Everything of the GL state a frame may depend on, as read by glGet*.
struct Query {
    const char* name;
    GLenum pname;
    int count;
    int unit;  // texture unit to select first, -1: none
    bool textureEnvironment;
};
const Query kQueries[] = {
    {"matrix mode", GL_MATRIX_MODE, 1, -1, false},
    {"projection", GL_PROJECTION_MATRIX, 16, -1, false},
    {"modelview", GL_MODELVIEW_MATRIX, 16, -1, false},
    {"texture matrix 0", GL_TEXTURE_MATRIX, 16, 0, false},
    {"texture matrix 3", GL_TEXTURE_MATRIX, 16, 3, false},
    {"projection depth", GL_PROJECTION_STACK_DEPTH, 1, -1, false},
    {"modelview depth", GL_MODELVIEW_STACK_DEPTH, 1, -1, false},
    {"texture depth 0", GL_TEXTURE_STACK_DEPTH, 1, 0, false},
    {"attribute depth", GL_ATTRIB_STACK_DEPTH, 1, -1, false},
    {"client attribute depth", GL_CLIENT_ATTRIB_STACK_DEPTH, 1, -1, false},
    {"viewport", GL_VIEWPORT, 4, -1, false},
    {"scissor test", GL_SCISSOR_TEST, 1, -1, false},
    {"scissor box", GL_SCISSOR_BOX, 4, -1, false},
    {"blend", GL_BLEND, 1, -1, false},
    {"blend src rgb", GL_BLEND_SRC_RGB, 1, -1, false},
    {"blend dst rgb", GL_BLEND_DST_RGB, 1, -1, false},
    {"blend src alpha", GL_BLEND_SRC_ALPHA, 1, -1, false},
    {"blend dst alpha", GL_BLEND_DST_ALPHA, 1, -1, false},
    {"blend equation", GL_BLEND_EQUATION_RGB, 1, -1, false},
    {"depth test", GL_DEPTH_TEST, 1, -1, false},
    {"depth func", GL_DEPTH_FUNC, 1, -1, false},
    {"depth mask", GL_DEPTH_WRITEMASK, 1, -1, false},
    {"colour mask", GL_COLOR_WRITEMASK, 4, -1, false},
    {"lighting", GL_LIGHTING, 1, -1, false},
    {"fog", GL_FOG, 1, -1, false},
    {"alpha test", GL_ALPHA_TEST, 1, -1, false},
    {"cull face", GL_CULL_FACE, 1, -1, false},
    {"polygon mode", GL_POLYGON_MODE, 2, -1, false},
    {"shade model", GL_SHADE_MODEL, 1, -1, false},
    {"current colour", GL_CURRENT_COLOR, 4, -1, false},
    {"current texcoord 0", GL_CURRENT_TEXTURE_COORDS, 4, 0, false},
    {"program", GL_CURRENT_PROGRAM, 1, -1, false},
    {"active texture", GL_ACTIVE_TEXTURE, 1, -1, false},
    {"client active texture", GL_CLIENT_ACTIVE_TEXTURE, 1, -1, false},
    {"texture 2D 0", GL_TEXTURE_2D, 1, 0, false},
    {"texture 2D 1", GL_TEXTURE_2D, 1, 1, false},
    {"texture 2D 3", GL_TEXTURE_2D, 1, 3, false},
    {"binding 0", GL_TEXTURE_BINDING_2D, 1, 0, false},
    {"binding 1", GL_TEXTURE_BINDING_2D, 1, 1, false},
    {"binding 3", GL_TEXTURE_BINDING_2D, 1, 3, false},
    {"texgen s 0", GL_TEXTURE_GEN_S, 1, 0, false},
    {"texture env mode 0", GL_TEXTURE_ENV_MODE, 1, 0, true},
    {"texture env mode 3", GL_TEXTURE_ENV_MODE, 1, 3, true},
    {"draw framebuffer", GL_DRAW_FRAMEBUFFER_BINDING, 1, -1, false},
    {"read framebuffer", GL_READ_FRAMEBUFFER_BINDING, 1, -1, false},
    {"draw buffer", GL_DRAW_BUFFER, 1, -1, false},
    {"array buffer", GL_ARRAY_BUFFER_BINDING, 1, -1, false},
    {"unpack alignment", GL_UNPACK_ALIGNMENT, 1, -1, false},
    {"pack alignment", GL_PACK_ALIGNMENT, 1, -1, false},
    {"clear colour", GL_COLOR_CLEAR_VALUE, 4, -1, false},
};

std::vector<std::vector<double>> snapshot() {
    GLint activeUnit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    std::vector<std::vector<double>> values;
    for (const Query& q : kQueries) {
        if (q.unit >= 0) glActiveTexture(GLenum(GL_TEXTURE0 + q.unit));
        std::vector<double> value(16, -1.0);
        if (q.textureEnvironment) {
            GLfloat f = -1;
            glGetTexEnvfv(GL_TEXTURE_ENV, q.pname, &f);
            value[0] = f;
        } else {
            glGetDoublev(q.pname, value.data());
        }
        value.resize(std::size_t(q.count));
        values.push_back(value);
        glActiveTexture(GLenum(activeUnit));
    }
    return values;
}

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

GLuint makeTexture(const std::vector<unsigned char>& rgba, int width, int height) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return texture;
}

// A frame of "the show" drawn with whatever state is current.
void drawScene() {
    glClear(GL_COLOR_BUFFER_BIT);
    glBegin(GL_TRIANGLES);
    glTexCoord2f(0, 0);
    glVertex3f(-0.9f, -0.8f, 0.0f);
    glTexCoord2f(1, 0);
    glVertex3f(0.9f, -0.6f, 0.0f);
    glTexCoord2f(0.5f, 1);
    glVertex3f(0.1f, 0.9f, 0.0f);
    glEnd();
}

TEST_F(HudTest, LeavesEveryPieceOfGlStateAsItFoundIt) {
    // What the HUD draws from the start-up state, for comparison below.
    const std::vector<Rgba> expectedHud = hudOver(0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // A show frame in progress with state far from the defaults: a program
    // sampling unit 3, textures on units 0 and 3 with unit 3 active, the
    // texture matrix current, blending, scissor, a partial viewport, lighting,
    // fog, texture generation, an off-screen framebuffer, odd pixel store.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    const GLuint program = glCreateProgram();
    const GLuint vertex = compile(GL_VERTEX_SHADER,
                                  "void main() { gl_Position = ftransform(); gl_FrontColor = gl_Color;"
                                  " gl_TexCoord[0] = gl_TextureMatrix[3] * gl_MultiTexCoord0; }");
    const GLuint fragment = compile(GL_FRAGMENT_SHADER,
                                    "uniform sampler2D picture;"
                                    " void main() { gl_FragColor = texture2D(picture, gl_TexCoord[0].xy) * gl_Color; }");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    ASSERT_EQ(linked, GL_TRUE);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 3);

    const GLuint unit0Texture = makeTexture({255, 0, 0, 255}, 1, 1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glEnable(GL_TEXTURE_GEN_S);
    glActiveTexture(GL_TEXTURE3);
    const GLuint unit3Texture = makeTexture({255, 255, 0, 255, 0, 255, 255, 255, 255, 0, 255, 255, 40, 40, 40, 255}, 2, 2);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_ADD);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1.2, 1.1, -1.0, 1.3, -2.0, 2.0);
    glMatrixMode(GL_MODELVIEW);
    glRotatef(12.0f, 0, 0, 1);
    glMatrixMode(GL_TEXTURE);
    glScalef(2.0f, 1.5f, 1.0f);
    glViewport(4, 6, 140, 100);
    glEnable(GL_SCISSOR_TEST);
    glScissor(10, 8, 120, 90);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    glEnable(GL_LIGHTING);
    glEnable(GL_FOG);
    glEnable(GL_ALPHA_TEST);
    glAlphaFunc(GL_GREATER, 0.9f);
    glPolygonMode(GL_BACK, GL_LINE);
    glColor4f(0.8f, 0.5f, 0.25f, 0.75f);
    glMultiTexCoord4f(GL_TEXTURE0, 0.25f, 0.5f, 0.0f, 1.0f);
    glClientActiveTexture(GL_TEXTURE2);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
    glPixelStorei(GL_PACK_ALIGNMENT, 8);
    glClearColor(0.1f, 0.2f, 0.3f, 1.0f);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    GLuint framebuffer = 0, colour = 0;
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWindowWidth, kWindowHeight);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    drawScene();
    const std::vector<Rgba> frameBefore = readImage();
    const std::vector<std::vector<double>> before = snapshot();
    drawHud();
    const std::vector<std::vector<double>> after = snapshot();
    drawScene();
    const std::vector<Rgba> frameAfter = readImage();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(before[i], after[i]) << kQueries[i].name;
    int changed = 0;
    for (std::size_t i = 0; i < frameBefore.size(); ++i)
        changed += frameBefore[i].r != frameAfter[i].r || frameBefore[i].g != frameAfter[i].g ||
                   frameBefore[i].b != frameAfter[i].b || frameBefore[i].a != frameAfter[i].a;
    EXPECT_EQ(changed, 0) << "the next frame is byte-identical";

    // The HUD went to the window, drawn as from the start-up state.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    const std::vector<Rgba> drawnHud = readImage();
    int differ = 0;
    for (std::size_t i = 0; i < drawnHud.size(); ++i)
        differ += drawnHud[i].r != expectedHud[i].r || drawnHud[i].g != expectedHud[i].g || drawnHud[i].b != expectedHud[i].b;
    EXPECT_EQ(differ, 0) << "the frame's state does not reach the HUD's picture";

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &colour);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glUseProgram(0);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glBindTexture(GL_TEXTURE_2D, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &unit0Texture);
    glDeleteTextures(1, &unit3Texture);
    glPopClientAttrib();
    glPopAttrib();
    glActiveTexture(GL_TEXTURE0);
}

TEST(HudTimeline, MapsTheBarFromZeroToTheEnd) {
    // The mapping needs neither ImGui nor GL.
    struct Case {
        int width, height;
        double end;
    };
    const Case cases[] = {{1280, 720, 125.0}, {640, 360, 125.0}, {160, 120, 30.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const BarRows rows = barRows(c.width, c.height, c.end);
        ASSERT_GE(rows.first, c.height * 3 / 4) << "the bar runs along the bottom";
        ASSERT_LT(rows.last, c.height - 1);
        EXPECT_LE(rows.last - rows.first, 30);

        const int y = rows.middle();
        int left = -1, right = -1;
        double seconds = -1, previous = -1;
        for (int x = 0; x < c.width; ++x)
            if (hud::timelineSecondsAt(x, y, c.width, c.height, c.end, seconds)) {
                if (left < 0) left = x;
                right = x;
                EXPECT_GT(seconds, previous) << x;
                previous = seconds;
            }
        ASSERT_GE(left, 0);
        EXPECT_LT(left, 20);
        EXPECT_GT(right, c.width - 20);
        ASSERT_TRUE(hud::timelineSecondsAt(left, y, c.width, c.height, c.end, seconds));
        EXPECT_EQ(seconds, 0.0);
        ASSERT_TRUE(hud::timelineSecondsAt(right, y, c.width, c.height, c.end, seconds));
        EXPECT_EQ(seconds, c.end);

        const struct {
            int x, y;
        } off[] = {{left - 1, y}, {right + 1, y}, {c.width / 2, rows.first - 1}, {c.width / 2, rows.last + 1},
                   {c.width / 2, 0}, {-5, y}};
        for (const auto& p : off)
            EXPECT_FALSE(hud::timelineSecondsAt(p.x, p.y, c.width, c.height, c.end, seconds)) << p.x << ", " << p.y;
        EXPECT_FALSE(hud::timelineSecondsAt(c.width / 2, y, c.width, c.height, 0.0, seconds)) << "an empty timeline";
    }
    double seconds = 0;
    EXPECT_FALSE(hud::timelineSecondsAt(5, 5, 10, 10, 125.0, seconds)) << "a window too small for a bar";
}

}  // namespace
