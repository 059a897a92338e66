#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "doubles/recording_message_box.h"
#include "gl/gl_context.h"
#include "render/frame_buffer.h"
#include "render/particle_effect.h"

namespace {

namespace fs = std::filesystem;

// Runs in a folder of its own whose Data/Shaders holds the build's programs.
class ParticleEffectTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        shownMessages().clear();
        demo.settings.multisample = 0;  // the viewer's choice does not reach the particle targets
    }
    void TearDown() override {
        if (gltest::openContext().empty()) {
            ShaderProgram::unbind();
            gltest::setBaseline();
        }
    }

    // The program never frees the effect; a test frees its parts so leak checks stay quiet.
    static void release(ParticleEffect& effect) {
        delete effect.particleShader;
        delete effect.firstBuffer;
        delete effect.secondBuffer;
        delete effect.thirdBuffer;
    }

    static GLint currentProgram() {
        GLint program = -1;
        glGetIntegerv(GL_CURRENT_PROGRAM, &program);
        return program;
    }

    ScratchFolder folder{"emberwick-particles-"};
    const fs::path dir = folder.path();
};

TEST_F(ParticleEffectTest, BuildsTheProgramWithItsUniformsAndThreeMultisampledTargets) {
    ParticleEffect effect(64, 64);

    EXPECT_TRUE(shownMessages().empty()) << shownMessages().front();
    for (FrameBuffer* buffer : {effect.firstBuffer, effect.secondBuffer, effect.thirdBuffer}) {
        ASSERT_NE(buffer, nullptr);
        EXPECT_FALSE(buffer->failed);
        EXPECT_NE(buffer->samples, 0);
        EXPECT_NE(buffer->msFramebuffer, 0u);
        EXPECT_EQ(buffer->width, 64);
        EXPECT_EQ(buffer->height, 64);
    }
    EXPECT_NE(effect.firstBuffer->colorTexture, effect.secondBuffer->colorTexture);
    EXPECT_NE(effect.secondBuffer->colorTexture, effect.thirdBuffer->colorTexture);

    ASSERT_NE(effect.particleShader, nullptr);
    EXPECT_EQ(effect.particleShader->compileStatus(), 1);
    const GLuint program = effect.particleShader->program;
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    EXPECT_EQ(linked, GL_TRUE);
    EXPECT_EQ(currentProgram(), 0) << "the fixed-function pipeline is back";

    // The shaders use every fixed uniform, and each holds its value.
    auto intUniform = [&](const char* name) {
        GLint location = glGetUniformLocation(program, name), value = -1;
        EXPECT_GE(location, 0) << name;
        glGetUniformiv(program, location, &value);
        return value;
    };
    auto floatUniform = [&](const char* name) {
        GLint location = glGetUniformLocation(program, name);
        std::vector<GLfloat> value(4, -1.0f);
        EXPECT_GE(location, 0) << name;
        glGetUniformfv(program, location, value.data());
        return value;
    };
    EXPECT_EQ(intUniform("filterNumber"), 1);
    EXPECT_EQ(intUniform("filterMap"), 0);
    EXPECT_EQ(floatUniform("colorLine")[0], 0.5f);
    EXPECT_EQ(floatUniform("colorValue1"), (std::vector<GLfloat>{1, 1, 1, 1}));
    EXPECT_EQ(floatUniform("colorValue2"), (std::vector<GLfloat>{0, 0, 0, 1}));
    release(effect);
}

TEST_F(ParticleEffectTest, AFragmentShaderThatDoesNotCompileShowsOnlyItsMessage) {
    std::ofstream(dir / "Data" / "Shaders" / "Particles.frag") << "void main() { gl_FragColor = nonsense; }\n";

    ParticleEffect effect(64, 64);

    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Error compiling filter shader"}));
    ASSERT_NE(effect.particleShader, nullptr);
    EXPECT_NE(effect.particleShader->compileStatus(), 1);
    EXPECT_EQ(currentProgram(), 0) << "drawing afterwards uses the fixed-function pipeline";
    EXPECT_FALSE(effect.thirdBuffer->failed);
    release(effect);
    // Binding the program that did not link, and setting its uniforms, left
    // GL errors behind (as start-up does); later tests in this process start clean.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(ParticleEffectTest, WithoutShaderSupportOnlyTheTargetsAreBuilt) {
    // GLEW's flag as a driver without vertex shaders would leave it.
    const GLboolean had = __GLEW_ARB_vertex_shader;
    __GLEW_ARB_vertex_shader = GL_FALSE;
    ParticleEffect effect(64, 64);
    __GLEW_ARB_vertex_shader = had;

    EXPECT_EQ(shownMessages(), (std::vector<std::string>{"Vertex and fragment shaders not supported!"}));
    EXPECT_EQ(effect.particleShader, nullptr);
    EXPECT_NE(effect.thirdBuffer, nullptr);
    release(effect);
}

}  // namespace
