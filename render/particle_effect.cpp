#include "render/particle_effect.h"

#include <GL/glew.h>

#include "assets/shader_program.h"
#include "platform/message_box.h"
#include "render/frame_buffer.h"
#include "render/shader_files.h"

namespace {
// The particle targets are multisampled whatever the viewer chose.
constexpr int kMultisampleOn = 1;
}  // namespace

void setParticleUniforms(const ShaderProgram& program) {
    program.setUniform1i("filterNumber", 1);
    program.setUniform1i("filterMap", 0);
    program.setUniform1f("colorLine", 0.5f);
    program.setUniform4f("colorValue1", 1.0f, 1.0f, 1.0f, 1.0f);
    program.setUniform4f("colorValue2", 0.0f, 0.0f, 0.0f, 1.0f);
}

ParticleEffect::ParticleEffect(int width, int height) { init(width, height); }

bool ParticleEffect::init(int width, int height) {
    firstBuffer = new FrameBuffer(kMultisampleOn, width, height);
    secondBuffer = new FrameBuffer(kMultisampleOn, width, height);
    thirdBuffer = new FrameBuffer(kMultisampleOn, width, height);

    if (!GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader) {
        showMessageBox("Vertex and fragment shaders not supported!");
        return false;
    }

    particleShader = new ShaderProgram(kParticleShaderFiles.vertex, kParticleShaderFiles.fragment);
    particleShader->bind();
    particleShader->keepFixedUniforms(setParticleUniforms);

    const bool compiled = particleShader->compileStatus() == 1;
    // The rest of start-up and the frame loop draw with the fixed-function
    // pipeline, so no program stays current, whether or not this one compiled.
    ShaderProgram::unbind();
    if (!compiled) {
        showMessageBox("Error compiling filter shader");
        return false;
    }
    return true;
}
