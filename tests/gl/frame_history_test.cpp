// The frames a tool draws before the frame at T, checked against what a viewer
// who played the show at 60 frames per second saw: in the break, which clears
// nothing, layers that let the window show through pile up frame after frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "app/demo_state.h"
#include "gl/gl_context.h"
#include "gl/png_writer.h"
#include "platform/audio.h"
#include "render/frame_history.h"
#include "render/frame_renderer.h"
#include "render/post_processor.h"

namespace fs = std::filesystem;

namespace {

using gltest::Rgba;
constexpr int kW = gltest::kWindowWidth, kH = gltest::kWindowHeight;

class FrameHistoryTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (!demo.postProcessor) demo.postProcessor = new PostProcessor(0, kW, kH);
        ASSERT_FALSE(demo.postProcessor->failed) << "run from the build folder, which holds Data/Shaders";
        dir = fs::temp_directory_path() / ("emberwick_history_" + std::to_string(getpid()));
        fs::create_directories(dir);
        for (SyncTrack*& track : demo.tracks) track = nullptr;
        // This suite's layer pictures, in a store of their own for its run.
        std::swap(demo.demoTextures, otherTextures);
        gltest::setBaseline();
    }
    void TearDown() override {
        std::swap(demo.demoTextures, otherTextures);
        fs::remove_all(dir);
    }

    // A picture of one colour under `name` in demoTextures (a later one of
    // the same name is found after the first: use each name once).
    void picture(const std::string& name, Rgba colour) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << gltest::encodePng(gltest::solid(4, 4, colour));
        ASSERT_TRUE(demo.demoTextures.loadTexture(path.c_str(), name.c_str()));
    }

    // Layer tracks: x, y and alpha held at these values from row 0.
    void place(int firstTrack, float x, float y, float alpha) {
        for (float value : {x, y, alpha}) {
            keys.push_back(std::make_unique<SyncKey>(SyncKey{0, value, Hold}));
            tracks.push_back(std::make_unique<SyncTrack>(SyncTrack{nullptr, keys.back().get(), 1}));
            demo.tracks[firstTrack++] = tracks.back().get();
        }
    }

    void fillWindow(float r, float g, float b) {
        glClearColor(r, g, b, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    }

    void drawAt(double seconds) {
        demo.currentRow = seconds * kRowsPerSecond;
        drawFrameAt(float(seconds));
    }

    std::vector<unsigned char> window() {
        std::vector<unsigned char> pixels(std::size_t(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    fs::path dir;
    TextureStore otherTextures;
    std::vector<std::unique_ptr<SyncKey>> keys;
    std::vector<std::unique_ptr<SyncTrack>> tracks;
};

// A translucent background through the break: the viewer's window fills with
// it a little more every frame, and a tool that starts at T shows the same.
TEST_F(FrameHistoryTest, ATranslucentBreakShowsWhatTheViewersFramesPiledUp) {
    picture("UL01.png", {255, 40, 0, 100});
    place(kUnderlayTracks, 0.0f, 0.0f, 1.0f);
    for (double t : {100.0, 100.05, 100.3, 101.0}) {
        // The viewer: frames every 1/60 s from well before the break.
        fillWindow(0, 0, 1);
        for (int k = 120; k >= 1; --k) drawAt(audio::wholeSampleSeconds(t - k * kViewerFramePeriod));
        drawAt(t);
        const std::vector<unsigned char> viewer = window();

        // A tool that starts at T over whatever its window held.
        fillWindow(0, 1, 0);
        drawFrameHistory(t);
        drawAt(t);
        EXPECT_EQ(window(), viewer) << t;
    }
    // Two frames into the break the red has piled up beyond one layer's worth.
    fillWindow(0, 0, 0);
    drawFrameHistory(100.05);
    drawAt(100.05);
    EXPECT_GT(gltest::readPixel(kW / 2, kH / 2).r, 150);
}

TEST_F(FrameHistoryTest, TellsHowMuchOfTheWindowAFrameCovers) {
    const double t = 103.0;
    EXPECT_EQ(frameCoverAt(t), FrameCover::Nothing) << "no layer shows";
    picture("UL02.png", {0, 200, 0, 255});
    place(kUnderlayTracks + 3, 0.25f, 0.0f, 1.0f);
    EXPECT_EQ(frameCoverAt(t), FrameCover::Part) << "an opaque picture moved aside";
    place(kUnderlayTracks + 3, 0.0f, 0.0f, 0.5f);
    EXPECT_EQ(frameCoverAt(t), FrameCover::Part) << "an opaque picture faded";
    place(kUnderlayTracks + 3, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(frameCoverAt(t), FrameCover::Whole) << "an opaque picture over the window";
    picture("01.png", {255, 255, 255, 30});
    place(kOverlayTracks, 0.4f, 0.1f, 1.0f);
    EXPECT_EQ(frameCoverAt(t), FrameCover::Whole) << "anything over an opaque background";
    // Asking leaves the baseline's black clear colour.
    GLfloat clear[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(clear[0], 0.0f);
}

}  // namespace
