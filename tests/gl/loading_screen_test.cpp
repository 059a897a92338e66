#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "app/demo_state.h"
#include "assets/loading_screen.h"
#include "assets/model.h"
#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/png_writer.h"
#include "platform/termination.h"
#include "render/draw2d.h"
#include "render/frame_buffer.h"
#include "render/particle_effect.h"

namespace {

namespace fs = std::filesystem;
using gltest::Rgba;

constexpr Rgba kBackground{0, 0, 255, 255};  // "Loading.jpg"
constexpr Rgba kFont{255, 0, 0, 255};        // "Font.jpg"

using Image = std::vector<unsigned char>;

Image readWindow() {
    Image pixels(std::size_t(gltest::kWindowWidth * gltest::kWindowHeight * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, gltest::kWindowWidth, gltest::kWindowHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return pixels;
}

int pixelsOf(const Image& image, Rgba colour) {
    int n = 0;
    for (std::size_t i = 0; i < image.size(); i += 4)
        if (std::memcmp(&image[i], colour.data(), 3) == 0) ++n;
    return n;
}

int differingPixels(const Image& a, const Image& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        if (std::memcmp(&a[i], &b[i], 3) != 0) ++n;
    return n;
}

// What the screen showed when it was presented, and how far loading had got.
struct Presented {
    Image image;
    int loaded;         // loadedCount
    std::size_t textures;  // pictures in demoTextures
    std::size_t models;    // models added to the store
};

// A folder of its own with Data/Shaders (the build's programs), the two start-up
// pictures in demo.startupTextures, and fresh catalogue and texture records.
class LoadingScreenTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        demo.startupTextures = TextureStore();
        demo.demoTextures = TextureStore();
        demo.assetCatalogue = AssetCatalogue();
        loadedCount = 0;
        modelsBefore = demo.modelStore.size();
        writeFile("Loading.png", gltest::encodePng(gltest::solid(4, 4, kBackground)));
        writeFile("Font.png", gltest::encodePng(gltest::solid(4, 4, kFont)));
        ASSERT_TRUE(demo.startupTextures.loadTexture("Loading.png", "Loading.jpg"));
        ASSERT_TRUE(demo.startupTextures.loadTexture("Font.png", "Font.jpg"));
        shownMessages().clear();
    }
    void TearDown() override {
        if (ParticleEffect* effect = demo.particleEffect) {
            delete effect->particleShader;
            delete effect->firstBuffer;
            delete effect->secondBuffer;
            delete effect->thirdBuffer;
            delete effect;
            demo.particleEffect = nullptr;
        }
        if (gltest::openContext().empty()) {
            ShaderProgram::unbind();
            gltest::setBaseline();
        }
    }

    void writeFile(const fs::path& path, const std::string& bytes) {
        fs::create_directories((dir / path).parent_path());
        std::ofstream(dir / path, std::ios::binary) << bytes;
    }

    // Runs the loading screen, keeping what each presentation showed.
    std::vector<Presented> run() {
        std::vector<Presented> shown;
        runLoadingScreen(draw2D, [&] {
            shown.push_back(Presented{readWindow(), int(loadedCount), demo.demoTextures.entries().size(),
                                      demo.modelStore.size() - modelsBefore});
        });
        return shown;
    }

    // The expected look of a progress frame: the background with `text` in
    // the font's colour, `depth` units in front of the eye.
    Image reference(const char* text, float depth) {
        draw2D.drawFullscreen(demo.startupTextures.getTextureId("Loading.jpg"));
        glClear(GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        glTranslatef(-1.0f, -0.3f, depth);
        demo.startupTextures.bind("Font.jpg");
        glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        glEnable(GL_TEXTURE_GEN_S);
        glEnable(GL_TEXTURE_GEN_T);
        draw2D.printText(text);
        glDisable(GL_TEXTURE_GEN_S);
        glDisable(GL_TEXTURE_GEN_T);
        glLoadIdentity();
        return readWindow();
    }

    Draw2D draw2D;
    ScratchFolder folder{"emberwick-loading-"};
    const fs::path dir = folder.path();
    std::size_t modelsBefore = 0;
};

// The same screens in the same order, whatever the number of workers that
// read and decode ahead (EMBERWICK_DECODE_THREADS; 0: none, each entry is
// decoded when its turn comes).
class LoadingScreenWorkersTest : public LoadingScreenTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        LoadingScreenTest::SetUp();
        setenv("EMBERWICK_DECODE_THREADS", GetParam(), 1);
    }
    void TearDown() override {
        unsetenv("EMBERWICK_DECODE_THREADS");
        LoadingScreenTest::TearDown();
    }

    // Two pictures that load, two that fail (not a picture, cut short) and a model.
    void writeEntries() {
        const std::string good = gltest::encodePng(gltest::solid(2, 2, Rgba{1, 2, 3, 255}));
        writeFile("Data/Textures/a.png", good);
        writeFile("Data/Textures/b.png", "not a picture");  // fails, yet counts as done
        writeFile("Data/Textures/c.png", good.substr(0, good.size() - 12));
        writeFile("Data/Textures/d.png", good);
        writeFile("Data/Textures/notes.txt", "never catalogued");
        writeFile("Data/Models/m.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    }

    // What both ways of loading leave behind: the stores, the messages in
    // catalogue order, the particle effect and the GL state.
    void expectEverythingLoaded() {
        EXPECT_EQ(shownMessages(), (std::vector<std::string>{"DevIL failed to load: b.png",
                                                             "DevIL failed to load: c.png"}));
        ASSERT_EQ(demo.demoTextures.entries().size(), 2u);
        EXPECT_EQ(demo.demoTextures.entries()[0].name, "a.png");
        EXPECT_EQ(demo.demoTextures.entries()[1].name, "d.png");
        ASSERT_EQ(demo.modelStore.size(), modelsBefore + 1);
        EXPECT_EQ(demo.modelStore.nameAt(modelsBefore), "m.obj");
        EXPECT_EQ(demo.modelStore.pathAt(modelsBefore), "Data/Models/m.obj");
        EXPECT_TRUE(demo.modelStore.modelAt(modelsBefore).loaded);
        EXPECT_NE(demo.modelStore.modelAt(modelsBefore).vertexBuffer, 0u);
        EXPECT_EQ(demo.modelStore.modelAt(modelsBefore).textureStore, &demo.demoTextures);
        EXPECT_EQ(loadedCount, 5);

        ASSERT_NE(demo.particleEffect, nullptr);
        EXPECT_NE(demo.particleEffect->particleShader, nullptr);
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_S));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_GEN_T));
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    }

    std::vector<float> modelview() {
        std::vector<float> matrix(16);
        glGetFloatv(GL_MODELVIEW_MATRIX, matrix.data());
        return matrix;
    }
};

INSTANTIATE_TEST_SUITE_P(Workers, LoadingScreenWorkersTest, ::testing::Values("0", "1", "4"));

TEST_P(LoadingScreenWorkersTest, ShowsEachFrameBeforeLoadingItsEntryAndEndsAtOneHundredPercent) {
    writeEntries();

    const std::vector<Presented> shown = run();

    // The background alone, then n + 1 = 6 progress frames, each presented
    // before its entry loads: a failed picture counts as loaded and adds no texture.
    ASSERT_EQ(shown.size(), 7u);
    EXPECT_EQ(pixelsOf(shown[0].image, kBackground), gltest::kWindowWidth * gltest::kWindowHeight);
    const int loaded[] = {0, 0, 1, 2, 3, 4, 5};
    const std::size_t textures[] = {0, 0, 1, 1, 1, 2, 2};
    const std::size_t models[] = {0, 0, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].loaded, loaded[i]);
        EXPECT_EQ(shown[i].textures, textures[i]);
        EXPECT_EQ(shown[i].models, models[i]);
    }

    // Frame i shows i/5 done, at the depth of the frame before's percentage:
    // the text starts 12.8 units away and comes nearer.
    struct Expected {
        const char* text;
        float depth;
    };
    const Expected frames[] = {{"0%", -12.8f},          {"20%", -12.8f},          {"40%", 20.0f / 11 - 12.8f},
                               {"60%", 40.0f / 11 - 12.8f}, {"80%", 60.0f / 11 - 12.8f}, {"100%", 80.0f / 11 - 12.8f}};
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(frames[i].text);
        const Image& frame = shown[i + 1].image;
        EXPECT_GT(pixelsOf(frame, kFont), 20) << "the text is drawn in the font picture";
        EXPECT_LE(differingPixels(frame, reference(frames[i].text, frames[i].depth)), 2);
    }
    EXPECT_GT(pixelsOf(shown[6].image, kFont), pixelsOf(shown[1].image, kFont)) << "the text grows";
    expectEverythingLoaded();
}

// Loading unseen (the capture tool's) makes the same things ready and leaves
// the GL as the loading screen does, without presenting a frame.
TEST_P(LoadingScreenWorkersTest, LoadingUnseenLeavesWhatTheLoadingScreenLeaves) {
    writeEntries();
    run();
    const std::vector<float> afterScreen = modelview();
    TearDown();
    SetUp();
    writeEntries();

    loadAssetsUnseen(draw2D);

    expectEverythingLoaded();
    EXPECT_EQ(modelview(), afterScreen) << "the last frame's text position stays in the matrix";
}

TEST_F(LoadingScreenTest, AnEmptyCatalogueShowsOneFrameAtOneHundredPercent) {
    // No Data/Textures or Data/Models at all.
    const std::vector<Presented> shown = run();

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LE(differingPixels(shown[1].image, reference("100%", -12.8f)), 2);
    EXPECT_EQ(loadedCount, 0);
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_NE(demo.particleEffect, nullptr);
}

// A termination request (SIGTERM here) stops the loading screen before its
// next frame: nothing more is drawn or loaded, the particle effect is still
// made. In a child process, as the request cannot be taken back.
TEST_F(LoadingScreenTest, ATerminationRequestStopsLoadingBeforeTheNextFrame) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"a.png", "b.png", "c.png"})
        writeFile(std::string("Data/Textures/") + name, gltest::encodePng(gltest::solid(2, 2, Rgba{1, 2, 3, 255})));
    EXPECT_EXIT(
        {
            catchTerminationRequests();
            int presented = 0;
            runLoadingScreen(draw2D, [&] {
                if (++presented == 2) std::raise(SIGTERM);  // while the first progress frame is up
            });
            if (!demo.particleEffect) std::_Exit(1);
            // The background and one progress frame; that frame's entry loaded.
            std::_Exit(presented * 10 + loadedCount);
        },
        ::testing::ExitedWithCode(21), "");
}

}  // namespace
