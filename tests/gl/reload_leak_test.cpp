// Many reloads, good and bad in turn, of a program, a picture and a model:
// every replaced GL object is gone, no GL object is left over, and the
// process's resident memory stays flat.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "app/demo_state.h"
#include "assets/model.h"
#include "assets/model_store.h"
#include "assets/shader_program.h"
#include "assets/texture_store.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/gl_objects.h"
#include "gl/png_writer.h"
#include "render/scene_shaders.h"
#include "render/shader_rebuild.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWarmUpRounds = 20;
constexpr int kRounds = 200;

// AddressSanitizer holds freed blocks back in its quarantine, so resident
// memory grows there whatever the code does; that build finds leaked memory
// with LeakSanitizer instead, and the GL object checks run in both.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryIsMeaningful = false;
#else
constexpr bool kResidentMemoryIsMeaningful = true;
#endif

// Resident memory of this process in bytes (second field of /proc/self/statm).
long residentBytes() {
    long size = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &size, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

// A strip of `triangles` triangles, three 32-byte vertices each: for
// 2000 triangles a reload makes about 220 KiB of arrays and as much again in
// GL buffers.
std::string stripObj(int triangles, float height) {
    std::string text;
    for (int i = 0; i < triangles + 2; ++i)
        text += "v " + std::to_string(i) + " " + std::to_string(i % 2 ? height : 0.0f) + " 0\n";
    text += "vn 0 0 1\nvt 0 0\n";
    for (int i = 1; i <= triangles; ++i)
        text += "f " + std::to_string(i) + "/1/1 " + std::to_string(i + 1) + "/1/1 " + std::to_string(i + 2) + "/1/1\n";
    return text;
}

class ReloadLeakTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        shownMessages().clear();
        demo.settings.width = gltest::kWindowWidth;
        demo.settings.height = gltest::kWindowHeight;
    }
    void TearDown() override {
        delete demo.normalMapShader;
        delete demo.sineShader;
        delete demo.modelShader;
        demo.normalMapShader = demo.sineShader = demo.modelShader = nullptr;
        if (gltest::openContext().empty()) {
            ShaderProgram::unbind();
            gltest::setBaseline();
        }
    }

    ScratchFolder folder{"emberwick-reload-leak-"};
};

TEST_F(ReloadLeakTest, ManyReloadsLeaveNoObjectsAndNoMemoryBehind) {
    ASSERT_TRUE(initSceneShaders());
    const fs::path shaderPath = fs::path("Data") / "Shaders" / "Model.frag";
    std::string goodShader;
    {
        std::ifstream in(shaderPath, std::ios::binary);
        goodShader.assign(std::istreambuf_iterator<char>(in), {});
    }

    // 120 x 120 RGBA: 56 KiB of pixels per decode.
    const std::string picturePath = (folder.path() / "p.png").string();
    const std::string pictures[] = {gltest::encodePng(gltest::gradient(120, 120)),
                                    gltest::encodePng(gltest::solid(120, 120, gltest::Rgba{5, 6, 7, 8}))};
    std::ofstream(picturePath, std::ios::binary) << pictures[0];
    TextureStore textures;
    ASSERT_TRUE(textures.loadTexture(picturePath.c_str(), "p.png"));
    const GLuint texture = textures.getTextureId("p.png");

    const std::string modelPath = (folder.path() / "strip.obj").string();
    const std::string models[] = {stripObj(2000, 1.0f), stripObj(2000, 2.0f)};
    std::ofstream(modelPath, std::ios::binary) << models[0];
    ModelStore store;
    auto model = std::make_unique<Model>(modelPath);
    model->setTextureStore(&textures);
    store.add(std::move(model), "strip.obj", modelPath);
    ASSERT_TRUE(store.modelAt(0).loaded);

    // One round: every kind reloaded once from a good file and once from a bad one.
    int failures = 0;
    auto round = [&](int n) {
        std::ofstream(shaderPath, std::ios::binary) << goodShader + "\nnot GLSL\n";
        failures += rebuildProgramsUsing("Model.frag").at(0).ok ? 0 : 1;
        const GLuint program = demo.modelShader->program;
        const GLuint vertex = demo.modelShader->vertexShader, fragment = demo.modelShader->fragmentShader;
        std::ofstream(shaderPath, std::ios::binary) << goodShader;
        const ReloadOutcome rebuilt = rebuildProgramsUsing("Model.frag").at(0);
        EXPECT_TRUE(rebuilt.ok) << rebuilt.message;
        EXPECT_FALSE(glIsProgram(program) || glIsShader(vertex) || glIsShader(fragment)) << "round " << n;

        std::string error;
        std::ofstream(picturePath, std::ios::binary) << pictures[n % 2].substr(0, 3000);
        failures += textures.reloadTexture(picturePath.c_str(), "p.png", error) ? 0 : 1;
        std::ofstream(picturePath, std::ios::binary) << pictures[n % 2];
        EXPECT_TRUE(textures.reloadTexture(picturePath.c_str(), "p.png", error)) << error;
        EXPECT_EQ(textures.getTextureId("p.png"), texture);

        std::ofstream(modelPath, std::ios::binary) << "";
        failures += store.reloadModelsNamed("strip.obj").at(0).ok ? 0 : 1;
        const GLuint vertexBuffer = store.modelAt(0).vertexBuffer, indexBuffer = store.modelAt(0).indexBuffer;
        std::ofstream(modelPath, std::ios::binary) << models[n % 2];
        const ReloadOutcome reloaded = store.reloadModelsNamed("strip.obj").at(0);
        EXPECT_TRUE(reloaded.ok) << reloaded.message;
        EXPECT_FALSE(glIsBuffer(vertexBuffer) || glIsBuffer(indexBuffer)) << "round " << n;
    };

    for (int n = 0; n < kWarmUpRounds; ++n) round(n);
    const gltest::GlObjectCount objects = gltest::countGlObjects();
    const long residentBefore = residentBytes();
    for (int n = 0; n < kRounds; ++n) round(n);
    const long residentAfter = residentBytes();

    EXPECT_EQ(failures, kWarmUpRounds * 3 + kRounds * 3) << "every bad file was refused";
    EXPECT_EQ(gltest::countGlObjects(), objects);
    // Leaking any one replaced object would add far more over 200 rounds: the
    // picture's pixels alone are 56 KiB (11 MiB in all), the model's arrays
    // about 220 KiB (43 MiB), a failed shader's objects about 25 KiB (measured:
    // 5 MiB when they are not deleted). Growth measured without a leak: under
    // 0.3 MiB, so 2 MiB leaves room for the allocator's own bookkeeping.
    constexpr long kTolerance = 2L << 20;
    if (kResidentMemoryIsMeaningful) {
        EXPECT_LT(residentAfter - residentBefore, kTolerance)
            << "resident memory went from " << residentBefore << " to " << residentAfter << " bytes";
    }
    std::printf("resident memory: %ld -> %ld bytes (%+ld) over %d rounds\n", residentBefore, residentAfter,
                residentAfter - residentBefore, kRounds);
    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();
}

}  // namespace
