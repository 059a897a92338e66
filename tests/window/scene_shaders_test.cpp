// The scene programs built from the build's Data/Shaders, and the
// shader failures of start-up: each program's fragment-shader error gives its
// own message and ends the run with exit status 255 (the entry point's -1).
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/demo_main.h"
#include "app/demo_state.h"
#include "app/window.h"
#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "render/scene_shaders.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kBuiltShaders = fs::path(EMBERWICK_BINARY_DIR) / "Data" / "Shaders";

void useWindowedSettings() {
    setDefaultSettings(demo.settings);
    demo.settings.width = 160;
    demo.settings.height = 90;
    demo.settings.fullscreen = 0;
    demo.settings.verticalSync = 0;
    demo.settings.multisample = 0;
}

// The build's shaders in a scratch folder (the current directory meanwhile),
// with fragment shaders that can be broken one by one.
class ShaderFolder : public ScratchFolder {
public:
    ShaderFolder() : ScratchFolder("emberwick-scene-shaders-") {}
    void breakShader(const std::string& name) {
        std::ofstream(path() / "Data" / "Shaders" / name, std::ios::trunc) << "void main() { this is not GLSL }\n";
    }
};

// The program keeps its scene programs for good; a test that builds them more
// than once frees the previous ones (their GL objects stay with the context).
void releaseScenePrograms() {
    delete demo.normalMapShader;
    delete demo.sineShader;
    delete demo.modelShader;
    demo.normalMapShader = demo.sineShader = demo.modelShader = nullptr;
}

class SceneShadersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kBuiltShaders / "NormalMap.frag")) << "the build's Data tree is missing";
        useWindowedSettings();
        shownMessages().clear();
        releaseScenePrograms();
    }
    void TearDown() override {
        releaseScenePrograms();
        SDL_Quit();
    }

    static void openContext() {
        ASSERT_TRUE(openWindow(demo.settings.width, demo.settings.height));
        ASSERT_TRUE(initGlew());
    }
    static GLint currentProgram() {
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }
};

std::vector<GLfloat> floats(const ShaderProgram* program, const char* name, int count) {
    std::vector<GLfloat> v(4, -99.0f);
    GLint location = glGetUniformLocationARB(program->program, name);
    EXPECT_GE(location, 0) << name << " is not an active uniform";
    glGetUniformfvARB(program->program, location, v.data());
    v.resize(std::size_t(count));
    return v;
}
GLint intValue(const ShaderProgram* program, const char* name) {
    GLint v = -99;
    GLint location = glGetUniformLocationARB(program->program, name);
    EXPECT_GE(location, 0) << name << " is not an active uniform";
    glGetUniformivARB(program->program, location, &v);
    return v;
}
using F = std::vector<GLfloat>;

TEST_F(SceneShadersTest, BuildsTheThreeProgramsWithTheirFixedUniforms) {
    demo.settings.width = 200;  // the window is 160 x 90; "resolution" is the settings' mode
    demo.settings.height = 100;
    ASSERT_TRUE(openWindow(160, 90));
    ASSERT_TRUE(initGlew());
    ShaderFolder folder;
    ASSERT_TRUE(initSceneShaders());
    EXPECT_TRUE(shownMessages().empty());
    EXPECT_EQ(currentProgram(), 0) << "no program current afterwards";

    const ShaderProgram* normalMap = demo.normalMapShader;
    const ShaderProgram* sine = demo.sineShader;
    const ShaderProgram* model = demo.modelShader;
    ASSERT_NE(normalMap, nullptr);
    ASSERT_NE(sine, nullptr);
    ASSERT_NE(model, nullptr);
    for (const ShaderProgram* p : {normalMap, sine, model}) {
        EXPECT_EQ(p->compileStatus(), 1);
        GLint linked = 0;
        glGetObjectParameterivARB(p->program, GL_OBJECT_LINK_STATUS_ARB, &linked);
        EXPECT_EQ(linked, 1) << "the vertex shader and the link are fine too";
    }

    EXPECT_EQ(intValue(normalMap, "diffuseMap"), 3);
    EXPECT_EQ(intValue(normalMap, "bumpMap"), 2);
    EXPECT_EQ(floats(normalMap, "Ambient", 4), (F{0.4f, 0.4f, 0.4f, 1.0f}));
    EXPECT_EQ(floats(normalMap, "Diffuse", 4), (F{0.4f, 0.4f, 0.4f, 1.0f}));
    EXPECT_EQ(floats(normalMap, "Specular", 4), (F{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(floats(normalMap, "LightColor", 4), (F{0.2f, 0.2f, 0.3f, 1.0f}));
    EXPECT_EQ(floats(normalMap, "SpecularPower", 1), (F{6.0f}));
    EXPECT_EQ(floats(normalMap, "LightIntensity", 1), (F{2.5f}));
    EXPECT_EQ(floats(normalMap, "fvLightPosition", 3), (F{50.3f, 18.9f, 27.2f}));
    EXPECT_GE(glGetUniformLocationARB(normalMap->program, "Time"), 0) << "the frame renderer sets \"Time\"";

    EXPECT_EQ(floats(sine, "resolution", 2), (F{200.0f, 100.0f}));
    EXPECT_EQ(intValue(sine, "filterMap"), 0);

    EXPECT_EQ(intValue(model, "diffuseMap"), 3);
    EXPECT_EQ(intValue(model, "bumpMap"), 2);
    EXPECT_EQ(floats(model, "SpecularPower", 1), (F{3.0f}));
    EXPECT_EQ(floats(model, "LightColor", 4), (F{1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(floats(model, "LightIntensity", 1), (F{2.5f}));
    EXPECT_EQ(floats(model, "fvLightPosition", 3), (F{50.3f, 18.9f, 27.2f}));
    EXPECT_EQ(floats(model, "fvEyePosition", 3), (F{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(SceneShadersTest, MissingShaderExtensionsBuildNothing) {
    openContext();
    ShaderFolder folder;
    for (GLboolean* flag : {&__GLEW_ARB_vertex_shader, &__GLEW_ARB_fragment_shader}) {
        shownMessages().clear();
        const GLboolean saved = *flag;
        *flag = GL_FALSE;
        EXPECT_FALSE(initSceneShaders());
        *flag = saved;
        EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Vertex and fragment shaders not supported!"}));
        EXPECT_EQ(demo.normalMapShader, nullptr);
        EXPECT_EQ(demo.sineShader, nullptr);
        EXPECT_EQ(demo.modelShader, nullptr);
    }
}

// Checked in the order normalMap, model, sine; only the first failure speaks.
struct BrokenCase {
    std::vector<std::string> broken;
    const char* message;
};
const BrokenCase kBrokenCases[] = {
    {{"NormalMap.frag"}, "Error compiling normalMapShader"},
    {{"Model.frag"}, "Error compiling modelShader"},
    {{"test.frag"}, "Error compiling sineShader"},
    {{"NormalMap.frag", "Model.frag"}, "Error compiling normalMapShader"},
    {{"Model.frag", "test.frag"}, "Error compiling modelShader"},
};

TEST_F(SceneShadersTest, TheFirstBrokenFragmentShaderGivesItsMessage) {
    openContext();
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.message);
        shownMessages().clear();
        releaseScenePrograms();
        ShaderFolder folder;
        for (const std::string& name : c.broken) folder.breakShader(name);
        EXPECT_FALSE(initSceneShaders());
        EXPECT_EQ(shownMessages(), (std::vector<std::string>{c.message}));
        // All three exist; the last one built stays bound (when it linked).
        ASSERT_NE(demo.normalMapShader, nullptr);
        ASSERT_NE(demo.sineShader, nullptr);
        ASSERT_NE(demo.modelShader, nullptr);
        if (demo.modelShader->compileStatus() == 1) {
            EXPECT_EQ(GLhandleARB(currentProgram()), demo.modelShader->program);
        }
        while (glGetError() != GL_NO_ERROR) {
        }  // binding a program that failed to link is refused by GL
        ShaderProgram::unbind();
    }
}

// The whole start-up in a child process: each program's fragment-shader error
// shows exactly its message, and the run ends with exit status 255. The child
// prints what it showed, for the parent to match.
struct ExitCase {
    const char* brokenFile;
    const char* message;
};
const ExitCase kExitCases[] = {
    {"Filters.frag", "Error compiling filter shader"},
    {"NormalMap.frag", "Error compiling normalMapShader"},
    {"Model.frag", "Error compiling modelShader"},
    {"test.frag", "Error compiling sineShader"},
};

[[noreturn]] void runStartDemoAndExit() {
    int result = startDemo();
    std::string shown;
    for (const std::string& m : shownMessages()) shown += m + ";";
    std::fprintf(stderr, "SHOWN %s END\n", shown.c_str());
    std::fflush(stderr);
    std::exit(result);
}

TEST_F(SceneShadersTest, AFragmentShaderErrorEndsStartUpWithStatus255) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const ExitCase& c : kExitCases) {
        SCOPED_TRACE(c.brokenFile);
        ShaderFolder folder;
        folder.breakShader(c.brokenFile);
        const std::string expected = std::string("SHOWN ") + c.message + "; END";
        EXPECT_EXIT(runStartDemoAndExit(), ::testing::ExitedWithCode(255), expected);
    }
}

}  // namespace
