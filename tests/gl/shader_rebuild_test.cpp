// Rebuilding GLSL programs while the show runs: a program is replaced only by
// one that compiled and linked, gets its fixed uniforms back, and nothing is
// left behind either way.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "gl/gl_objects.h"
#include "render/frame_buffer.h"
#include "render/particle_effect.h"
#include "render/post_processor.h"
#include "render/scene_shaders.h"
#include "render/shader_rebuild.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using gltest::countGlObjects;

// Uses fixed-function built-ins, so it links with every fragment text below except kNoMain.
const char* const kVertex = "void main() { gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex; }\n";
const char* const kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }\n";
const char* const kRed = "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";
const char* const kBroken = "void main() { this is not GLSL }\n";
// Compiles (a shader may leave main to another one) but cannot link alone.
const char* const kNoMain = "vec4 shade() { return vec4(1.0); }\n";

// Returns 0 when nothing is current, matching the ids held by ShaderProgram.
GLuint currentProgram() {
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    return GLuint(current);
}

// Every active uniform's value by name (built-in state left out), so two
// programs from the same sources can be compared whatever their locations.
std::map<std::string, std::vector<float>> uniformValues(GLuint program) {
    // Walks the program's active uniforms by index and keys each value by name, so the result does
    // not depend on locations.
    std::map<std::string, std::vector<float>> values;
    GLint count = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256] = {};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, GLuint(i), sizeof name, nullptr, &size, &type, name);
        // Names starting with "gl_" are built-in state and are left out.
        if (std::string(name).rfind("gl_", 0) == 0) continue;
        const GLint location = glGetUniformLocation(program, name);
        // Integer, bool and sampler uniforms are read as one int. Anything else is read into 16
        // floats, room for a mat4. All 16 are kept, and the zero fill makes smaller types compare
        // the same way every time.
        if (type == GL_INT || type == GL_BOOL || type == GL_SAMPLER_2D) {
            GLint v = -99;
            glGetUniformiv(program, location, &v);
            values[name] = {float(v)};
        } else {
            GLfloat v[16] = {};
            glGetUniformfv(program, location, v);
            values[name].assign(std::begin(v), std::end(v));
        }
    }
    return values;
}


// Draws a quad over the window with whatever program is current and reads the centre pixel.
gltest::Pixel centrePixel() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gltest::drawWindowQuad();
    return gltest::readPixel(gltest::kWindowWidth / 2, gltest::kWindowHeight / 2);
}

class ShaderRebuildTest : public GlTest {
protected:
    // Clears recorded messages and drains queued GL errors, so TearDown's no-error check sees only
    // this test's calls.
    void SetUp() override {
        GlTest::SetUp();
        shownMessages().clear();
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            // Checked before unbinding and resetting the baseline, so only the rebuild's own
            // errors are counted.
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a rebuild leaves no GL error";
            ShaderProgram::unbind();
            gltest::setBaseline();
        }
    }

    std::string write(const std::string& name, const std::string& text) {
        const fs::path path = folder.path() / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    ScratchFolder folder{"emberwick-rebuild-"};
};

// A rebuild that fails at any step must keep all three ids, leave the old program current, and
// delete whatever it made on the way, so the object count stays the same.
TEST_F(ShaderRebuildTest, AFailedRebuildKeepsTheOldProgramAndLeavesNothingBehind) {
    ShaderProgram shader(write("s.vert", kVertex).c_str(), write("s.frag", kGreen).c_str());
    shader.bind();
    const GLuint vertex = shader.vertexShader, fragment = shader.fragmentShader, program = shader.program;

    struct Case {
        const char* what;
        const char* vertexText;    // null: the file is missing
        const char* fragmentText;
        std::string log;           // how the log starts
    };
    const Case cases[] = {
        {"fragment syntax error", kVertex, kBroken, "s.frag: "},
        {"vertex syntax error", kBroken, kGreen, "s.vert: "},
        {"link error", kVertex, kNoMain, "link: "},
        {"fragment missing", kVertex, nullptr, "s.frag: cannot be read"},
        {"both missing", nullptr, nullptr, "s.vert: cannot be read\ns.frag: cannot be read"},
    };
    for (const Case& c : cases) {
        // Both files are removed first, so a null text means that file is really absent for this
        // case.
        fs::remove(folder.path() / "s.vert");
        fs::remove(folder.path() / "s.frag");
        if (c.vertexText) write("s.vert", c.vertexText);
        if (c.fragmentText) write("s.frag", c.fragmentText);
        // Counted after the files are written, per case, so only GL objects left behind by the
        // rebuild would show.
        const gltest::GlObjectCount before = countGlObjects();

        std::string log;
        EXPECT_FALSE(shader.rebuild(log)) << c.what;
        // rfind(prefix, 0) == 0 checks that the log starts with the prefix: file name and colon
        // for a compile error, "link: " for a link error.
        EXPECT_EQ(log.rfind(c.log, 0), 0u) << c.what << ": " << log;
        EXPECT_EQ(shader.vertexShader, vertex) << c.what;
        EXPECT_EQ(shader.fragmentShader, fragment) << c.what;
        EXPECT_EQ(shader.program, program) << c.what;
        EXPECT_EQ(currentProgram(), program) << c.what;
        EXPECT_EQ(countGlObjects(), before) << c.what;
    }
    // Both shaders' errors are reported, each under its own file.
    write("s.vert", kBroken);
    // With both shaders broken, the vertex error comes first and the fragment error follows on its
    // own line.
    write("s.frag", kBroken);
    std::string log;
    EXPECT_FALSE(shader.rebuild(log));
    EXPECT_EQ(log.rfind("s.vert: ", 0), 0u) << log;
    EXPECT_NE(log.find("\ns.frag: "), std::string::npos) << log;

    // The kept green program is still bound and still draws.
    const gltest::Pixel kept = centrePixel();
    EXPECT_EQ(kept.g, 255) << "the old program still draws";
    // Failures reach the caller through the log only; no message box is shown.
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(ShaderRebuildTest, AGoodRebuildTakesTheNewProgramAndDeletesTheOld) {
    ShaderProgram shader(write("s.vert", kVertex).c_str(), write("s.frag", kGreen).c_str());
    write("s.frag", kBroken);
    std::string log;
    // A failed rebuild first, so the count below would also catch objects a failure had leaked.
    ASSERT_FALSE(shader.rebuild(log));
    shader.bind();
    const GLuint vertex = shader.vertexShader, fragment = shader.fragmentShader, program = shader.program;
    const gltest::GlObjectCount before = countGlObjects();

    write("s.frag", kRed);
    ASSERT_TRUE(shader.rebuild(log)) << log;
    EXPECT_TRUE(log.empty());
    EXPECT_NE(shader.program, program);
    EXPECT_EQ(shader.compileStatus(), 1);
    EXPECT_FALSE(glIsProgram(program));
    EXPECT_FALSE(glIsShader(vertex));
    EXPECT_FALSE(glIsShader(fragment));
    // The new program and its two shaders replace the three deleted ones, so the count is
    // unchanged.
    EXPECT_EQ(countGlObjects(), before) << "three objects out, three in";
    EXPECT_EQ(currentProgram(), shader.program) << "the old program was current, so the new one is";
    EXPECT_EQ(centrePixel().r, 255);
}

// The show's own programs, built as start-up builds them.
class LiveProgramsTest : public ShaderRebuildTest {
protected:
    // demo is global, so programs left by other suites are released first; rebuildProgramsUsing
    // would rebuild them too.
    void SetUp() override {
        ShaderRebuildTest::SetUp();
        releasePrograms();  // other suites' programs would be rebuilt too
        demo.settings.width = 320;
        demo.settings.height = 200;
        ASSERT_TRUE(initSceneShaders());
        demo.postProcessor = new PostProcessor(0, gltest::kWindowWidth, gltest::kWindowHeight);
        ASSERT_FALSE(demo.postProcessor->failed);
        demo.particleEffect = new ParticleEffect(64, 64);
        ASSERT_TRUE(shownMessages().empty());
    }
    void TearDown() override {
        releasePrograms();
        ShaderRebuildTest::TearDown();
    }
    // Deletes and nulls every program and buffer, so a second call does nothing. delete on a null
    // pointer is a no-op.
    static void releasePrograms() {
        delete demo.normalMapShader;
        delete demo.sineShader;
        delete demo.modelShader;
        delete demo.postProcessor;
        if (demo.particleEffect) {
            delete demo.particleEffect->particleShader;
            delete demo.particleEffect->firstBuffer;
            delete demo.particleEffect->secondBuffer;
            delete demo.particleEffect->thirdBuffer;
            delete demo.particleEffect;
        }
        demo.normalMapShader = demo.sineShader = demo.modelShader = nullptr;
        demo.postProcessor = nullptr;
        demo.particleEffect = nullptr;
    }

    // Relative to the working directory, which must hold Data/Shaders.
    static fs::path shaderFile(const std::string& name) { return fs::path("Data") / "Shaders" / name; }
};

TEST_F(LiveProgramsTest, EveryProgramRebuildsWithTheUniformsStartUpGaveIt) {
    struct Case {
        const char* file;
        ShaderProgram* program;
    };
    const Case cases[] = {
        {"Filters.vert", demo.postProcessor->filter},      {"Filters.frag", demo.postProcessor->filter},
        {"NormalMap.vert", demo.normalMapShader},          {"NormalMap.frag", demo.normalMapShader},
        {"test.vert", demo.sineShader},                    {"test.frag", demo.sineShader},
        {"Model.vert", demo.modelShader},                  {"Model.frag", demo.modelShader},
        {"Particles.vert", demo.particleEffect->particleShader},
        {"Particles.frag", demo.particleEffect->particleShader},
    };
    // Each file belongs to exactly one live program, so each rebuild yields one outcome. The new
    // program must carry the same uniform values that start-up set.
    for (const Case& c : cases) {
        const GLuint old = c.program->program;
        const auto startUp = uniformValues(old);
        // Asserted non-empty so the later equality cannot pass on two empty maps.
        ASSERT_FALSE(startUp.empty()) << c.file;

        const std::vector<ReloadOutcome> outcomes = rebuildProgramsUsing(c.file);
        ASSERT_EQ(outcomes.size(), 1u) << c.file;
        EXPECT_EQ(outcomes[0].file, c.file);
        EXPECT_TRUE(outcomes[0].ok) << c.file << ": " << outcomes[0].message;
        EXPECT_EQ(outcomes[0].message, "reloaded");
        EXPECT_NE(c.program->program, old) << c.file;
        EXPECT_FALSE(glIsProgram(old)) << c.file;
        EXPECT_EQ(uniformValues(c.program->program), startUp) << c.file;
        // Nothing was current before the rebuild, so nothing may be current after it.
        EXPECT_EQ(currentProgram(), 0u) << c.file << ": none was current before";
    }
    // Unknown names and a folder name match no program and yield no outcomes.
    EXPECT_TRUE(rebuildProgramsUsing("Unknown.frag").empty());
    EXPECT_TRUE(rebuildProgramsUsing("Shaders").empty());
    EXPECT_TRUE(shownMessages().empty());
}

// A broken edit keeps the running program and its uniforms; restoring the file then rebuilds
// successfully.
TEST_F(LiveProgramsTest, ABrokenFileKeepsTheRunningProgramUntilItIsFixed) {
    const fs::path file = shaderFile("NormalMap.frag");
    std::string original;
    {
        std::ifstream in(file, std::ios::binary);
        original.assign(std::istreambuf_iterator<char>(in), {});
    }
    ShaderProgram* shader = demo.normalMapShader;
    const GLuint running = shader->program;
    const auto startUp = uniformValues(running);

    // Appending keeps the real source and adds a line that cannot compile.
    std::ofstream(file, std::ios::binary | std::ios::app) << "\nthis is not GLSL\n";
    std::vector<ReloadOutcome> outcomes = rebuildProgramsUsing("NormalMap.frag");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_FALSE(outcomes[0].ok);
    EXPECT_EQ(outcomes[0].message.rfind("NormalMap.frag: ", 0), 0u) << outcomes[0].message;
    // The message must carry text after the file prefix, the compiler's reason.
    EXPECT_GT(outcomes[0].message.size(), std::string("NormalMap.frag: ").size());
    EXPECT_EQ(shader->program, running);
    EXPECT_EQ(uniformValues(running), startUp);

    // Writes the original bytes back, so later tests and runs read the real shader.
    std::ofstream(file, std::ios::binary) << original;
    outcomes = rebuildProgramsUsing("NormalMap.frag");
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].ok) << outcomes[0].message;
    EXPECT_NE(shader->program, running);
    EXPECT_EQ(uniformValues(shader->program), startUp);
    EXPECT_TRUE(shownMessages().empty());
}

TEST_F(LiveProgramsTest, TheProgramCurrentBeforeIsCurrentAfter) {
    // Built from the filter's files, but not one of the show's programs.
    ShaderProgram outsider(shaderFile("Filters.vert").c_str(), shaderFile("Filters.frag").c_str());
    struct Case {
        const char* what;
        ShaderProgram* current;  // null: none
        const char* file;
        ShaderProgram* expected;  // null: none
    };
    // Cases cover the rebuilt program itself, another live one, no current program, and a program
    // the show does not hold. Filters.frag rebuilds only the post processor's filter, so
    // outsider's id stays unchanged.
    const Case cases[] = {
        {"the rebuilt one", demo.normalMapShader, "NormalMap.frag", demo.normalMapShader},
        {"another live one", demo.modelShader, "NormalMap.vert", demo.modelShader},
        {"none", nullptr, "Model.frag", nullptr},
        {"one the show does not keep", &outsider, "Filters.frag", &outsider},
    };
    for (const Case& c : cases) {
        if (c.current)
            c.current->bind();
        else
            ShaderProgram::unbind();
        ASSERT_EQ(rebuildProgramsUsing(c.file).size(), 1u) << c.what;
        // c.expected->program is read after the rebuild, so for the rebuilt program it is its new
        // id.
        EXPECT_EQ(currentProgram(), c.expected ? c.expected->program : 0u) << c.what;
    }
}

}  // namespace
