// Whole runs through the loading screen: the start-up loads the catalogue and
// builds the particle effect between the scene programs and the sync tracks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "app/demo_main.h"
#include "app/demo_state.h"
#include "assets/loading_screen.h"
#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "doubles/scripted_audio.h"
#include "gl/png_writer.h"
#include "render/particle_effect.h"

namespace fs = std::filesystem;

namespace {

class LoadingScreenRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "Data" / "Textures");
        std::ofstream(dir / "Data" / "Textures" / "01.png", std::ios::binary)
            << gltest::encodePng(gltest::solid(2, 2, gltest::Rgba{9, 9, 9, 255}));
        setDefaultSettings(demo.settings);
        demo.settings.width = 160;
        demo.settings.height = 90;
        demo.settings.fullscreen = 0;
        demo.settings.multisample = 0;
        demo.assetCatalogue = AssetCatalogue();
        loadedCount = 0;
        scriptedAudio() = ScriptedAudio{};
        scriptedAudio().advancePerQuery = 4 * 176400;  // four seconds of music per position query
        shownMessages().clear();
    }
    // The project's GLSL programs come along, as the build puts them beside the player.
    ScratchFolder folder{"emberwick_loading_run_"};
    const fs::path dir = folder.path();
};

TEST_F(LoadingScreenRunTest, LoadsTheCatalogueBeforeTheShow) {
    EXPECT_EQ(startDemo(), 0);
    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();
    EXPECT_EQ(loadedCount, 1);
    EXPECT_NE(demo.demoTextures.getTextureId("01.png"), 0u);
    ASSERT_NE(demo.particleEffect, nullptr);
    EXPECT_EQ(demo.particleEffect->particleShader->compileStatus(), 1);
}

TEST_F(LoadingScreenRunTest, ABrokenParticlesShaderShowsOnlyItsMessageAndTheShowRuns) {
    std::ofstream(dir / "Data" / "Shaders" / "Particles.frag") << "void main() { gl_FragColor = vec3(; }\n";
    EXPECT_EQ(startDemo(), 0);
    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Error compiling filter shader"}));
    EXPECT_GE(demo.currentRow, 125.0 * 50.0 / 3.0 - 4 * 50.0 / 3.0) << "the show played to its end";
}

}  // namespace
