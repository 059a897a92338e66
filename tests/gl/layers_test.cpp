// The picture layers over a black window: position, opacity and draw order.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <vector>

#include "app/demo_state.h"
#include "gl/gl_context.h"
#include "gl/png_writer.h"
#include "render/layers.h"
#include "render/post_processor.h"

namespace fs = std::filesystem;

namespace {

using gltest::Rgba;

// Each test starts with a shared post processor, its own temporary folder, no sync tracks, row 0
// and a window cleared to black.
class LayersTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // The post processor is made once and kept in demo for later tests; `failed` is set when
        // its shaders cannot be loaded.
        if (!demo.postProcessor) demo.postProcessor = new PostProcessor(0, gltest::kWindowWidth, gltest::kWindowHeight);
        ASSERT_FALSE(demo.postProcessor->failed) << "run from the build folder, which holds Data/Shaders";
        // The process id in the folder name keeps test processes running at the same time from
        // sharing a folder.
        dir = fs::temp_directory_path() / ("emberwick_layers_" + std::to_string(getpid()));
        fs::create_directories(dir);
        // With every track pointer null, every layer's alpha reads as 0, so only layers that a
        // test places are drawn.
        for (SyncTrack*& track : demo.tracks) track = nullptr;
        demo.currentRow = 0.0;
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A picture of one colour under `name` in demoTextures.
    void picture(const char* name, Rgba colour) {
        std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << gltest::encodePng(gltest::solid(4, 4, colour));
        ASSERT_TRUE(demo.demoTextures.loadTexture(path.c_str(), name));
    }

    // Constant x, y and alpha tracks for the layer whose x track is `firstTrack`.
    void place(int firstTrack, float x, float y, float alpha) {
        // A layer's tracks are three in a row, x then y then alpha, so layer n's x track is
        // 3·(n−1) past the block start: UL03 at kUnderlayTracks + 6, overlay 20 at kOverlayTracks
        // + 57.
        for (float value : {x, y, alpha}) {
            // A single Hold key at row 0 keeps the value constant at every row.
            keys.push_back(std::make_unique<SyncKey>(SyncKey{0, value, Hold}));
            // The vectors own the keys and tracks, and demo.tracks only points at them. A second
            // call for the same layer replaces the pointers, while the earlier objects stay alive
            // until the fixture is destroyed.
            tracks.push_back(std::make_unique<SyncTrack>(SyncTrack{nullptr, keys.back().get(), 1}));
            demo.tracks[firstTrack++] = tracks.back().get();
        }
    }

    fs::path dir;
    std::vector<std::unique_ptr<SyncKey>> keys;
    std::vector<std::unique_ptr<SyncTrack>> tracks;
};

constexpr int kW = gltest::kWindowWidth, kH = gltest::kWindowHeight;

TEST_F(LayersTest, OffsetMovesTheWholePictureByFractionsOfTheWindow) {
    picture("UL01.png", {255, 0, 0, 255});
    place(kUnderlayTracks, 0.5f, 0.0f, 1.0f);
    drawUnderlays();
    // An x of 0.5 shifts the picture right by kW/2, so column kW/2 − 1 is the last black one.
    EXPECT_EQ(gltest::readPixel(kW / 2 - 1, kH / 2).r, 0) << "left half stays black";
    EXPECT_EQ(gltest::readPixel(0, 0).r, 0);
    EXPECT_EQ(gltest::readPixel(kW / 2, kH / 2).r, 255) << "right half is the picture";
    EXPECT_EQ(gltest::readPixel(kW - 1, kH - 1).r, 255);

    // y runs downward: 0.5 leaves the top half black.
    glClear(GL_COLOR_BUFFER_BIT);
    place(kUnderlayTracks, 0.0f, 0.5f, 1.0f);
    drawUnderlays();
    // readPixel rows count up from the bottom, so kH − 1 is the top row.
    EXPECT_EQ(gltest::readPixel(kW / 2, kH - 1).r, 0) << "top row";
    EXPECT_EQ(gltest::readPixel(kW / 2, 0).r, 255) << "bottom row";
}

TEST_F(LayersTest, LayersWithoutPositiveAlphaAreSkipped) {
    picture("01.png", {0, 255, 0, 255});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Zero, negative and NaN alphas must all leave the green overlay undrawn.
    for (float alpha : {0.0f, -0.5f, nan}) {
        place(kOverlayTracks, 0.0f, 0.0f, alpha);
        drawOverlays();
        EXPECT_EQ(gltest::readPixel(kW / 2, kH / 2).g, 0) << "alpha " << alpha;
    }
    // No tracks at all: every alpha is 0.
    for (SyncTrack*& track : demo.tracks) track = nullptr;
    drawUnderlays();
    drawOverlays();
    EXPECT_EQ(gltest::readPixel(kW / 2, kH / 2).g, 0);
}

TEST_F(LayersTest, AlphaFadesThePictureOverTheWindow) {
    picture("02.png", {0, 0, 200, 255});
    place(kOverlayTracks + 3, 0.0f, 0.0f, 0.5f);
    drawOverlays();
    // 200 × 0.5 blended over black gives about 100, within 2.
    EXPECT_NEAR(gltest::readPixel(kW / 2, kH / 2).b, 100, 2);
    // An alpha of 4 is clamped to 1, so the full 200 shows.
    place(kOverlayTracks + 3, 0.0f, 0.0f, 4.0f);  // clamped to opaque
    drawOverlays();
    EXPECT_EQ(gltest::readPixel(kW / 2, kH / 2).b, 200);
}

TEST_F(LayersTest, LaterLayersCoverEarlierOnesAndOverlaysCoverUnderlays) {
    picture("UL10.png", {255, 0, 0, 255});
    picture("20.png", {0, 255, 0, 255});
    picture("Emberwick.png", {0, 0, 255, 255});
    picture("QV52.png", {255, 255, 255, 255});
    place(kUnderlayTracks + 27, 0.0f, 0.0f, 1.0f);  // UL10, whole window
    place(kOverlayTracks + 57, 0.0f, 0.0f, 1.0f);   // 20, whole window
    place(kEmberTracks, 0.25f, 0.0f, 1.0f);         // maker's logo, right three quarters
    place(kFlintTracks, 0.75f, 0.0f, 1.0f);         // event's logo, right quarter
    drawUnderlays();
    EXPECT_EQ(gltest::readPixel(5, kH / 2).r, 255);
    drawOverlays();
    // Column 5 is reached only by overlay 20. The middle lies inside the logo offset by 0.25. The
    // right edge lies inside the logo offset by 0.75, which is drawn last.
    gltest::Pixel left = gltest::readPixel(5, kH / 2), middle = gltest::readPixel(kW / 2, kH / 2),
                  right = gltest::readPixel(kW - 5, kH / 2);
    EXPECT_TRUE(left.r == 0 && left.g == 255 && left.b == 0) << "overlay 20 over the underlay";
    EXPECT_TRUE(middle.r == 0 && middle.g == 0 && middle.b == 255) << "the maker's logo over overlay 20";
    EXPECT_TRUE(right.r == 255 && right.g == 255 && right.b == 255) << "the event's logo on top";
}

TEST_F(LayersTest, TracksAreReadAtTheFramesRow) {
    picture("UL03.png", {255, 0, 0, 255});
    // A linear fade from 0 at row 0 to 1 at row 100 gives 0.5 at row 50, and 255 × 0.5 ≈ 128.
    SyncKey fade[] = {{0, 0.0f, Linear}, {100, 1.0f, Linear}};
    SyncTrack alpha{nullptr, fade, 2};
    place(kUnderlayTracks + 6, 0.0f, 0.0f, 1.0f);
    // This replaces the constant alpha that place gave UL03 (its track at +8) with the fade.
    demo.tracks[kUnderlayTracks + 8] = &alpha;
    demo.currentRow = 50.0;
    drawUnderlays();
    EXPECT_NEAR(gltest::readPixel(kW / 2, kH / 2).r, 128, 2);
}

}  // namespace
