/*
 * Builds the three scene GLSL programs into the shared demo state and gives each its fixed
 * uniforms through a setter kept with the program, so a later rebuild can run the same setter
 * again. Each setter writes to whatever program is current, which is why initSceneShaders binds
 * each program before passing its setter. The two lit setters share the light constants and the
 * material texture units, and setSineUniforms reads demo.settings each time it runs.
 */
#include "render/scene_shaders.h"

#include <GL/glew.h>

#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "platform/message_box.h"
#include "render/shader_files.h"

namespace {

// The light shared by the two lit programs.
constexpr float kLightPosition[3] = {50.3f, 18.9f, 27.2f};
constexpr float kLightIntensity = 2.5f;
// Texture units of a material's maps (the model renderer binds them there).
constexpr int kDiffuseUnit = 3;
constexpr int kBumpUnit = 2;

}  // namespace

void setNormalMapUniforms(const ShaderProgram& program) {
    program.setUniform1i("diffuseMap", kDiffuseUnit);
    program.setUniform1i("bumpMap", kBumpUnit);
    program.setUniform4f("Ambient", 0.4f, 0.4f, 0.4f, 1.0f);
    program.setUniform4f("Diffuse", 0.4f, 0.4f, 0.4f, 1.0f);
    program.setUniform4f("Specular", 0.5f, 0.5f, 0.5f, 0.5f);
    program.setUniform4f("LightColor", 0.2f, 0.2f, 0.3f, 1.0f);
    program.setUniform1f("SpecularPower", 6.0f);
    program.setUniform1f("LightIntensity", kLightIntensity);
    program.setUniform3f("fvLightPosition", kLightPosition[0], kLightPosition[1], kLightPosition[2]);
}

// The resolution is read from demo.settings at each call, so running it again after a rebuild
// picks up the width and height in force then.
void setSineUniforms(const ShaderProgram& program) {
    program.setUniform2f("resolution", static_cast<float>(demo.settings.width),
                         static_cast<float>(demo.settings.height));
    program.setUniform1i("filterMap", 0);
}

// Unlike the normal-map setter, sets no Ambient, Diffuse or Specular colours; it uses a white
// light and puts the eye at the origin.
void setModelUniforms(const ShaderProgram& program) {
    program.setUniform1i("diffuseMap", kDiffuseUnit);
    program.setUniform1i("bumpMap", kBumpUnit);
    program.setUniform1f("SpecularPower", 3.0f);
    program.setUniform4f("LightColor", 1.0f, 1.0f, 1.0f, 1.0f);
    program.setUniform1f("LightIntensity", kLightIntensity);
    program.setUniform3f("fvLightPosition", kLightPosition[0], kLightPosition[1], kLightPosition[2]);
    program.setUniform3f("fvEyePosition", 0.0f, 0.0f, 0.0f);
}

bool initSceneShaders() {
    if (!GLEW_ARB_vertex_shader || !GLEW_ARB_fragment_shader) {
        showMessageBox("Vertex and fragment shaders not supported!");
        return false;
    }

    // Each setter acts on the program bound just before it.
    demo.normalMapShader = new ShaderProgram(kNormalMapShaderFiles.vertex, kNormalMapShaderFiles.fragment);
    demo.normalMapShader->bind();
    demo.normalMapShader->keepFixedUniforms(setNormalMapUniforms);

    demo.sineShader = new ShaderProgram(kSineShaderFiles.vertex, kSineShaderFiles.fragment);
    demo.sineShader->bind();
    demo.sineShader->keepFixedUniforms(setSineUniforms);

    demo.modelShader = new ShaderProgram(kModelShaderFiles.vertex, kModelShaderFiles.fragment);
    demo.modelShader->bind();
    demo.modelShader->keepFixedUniforms(setModelUniforms);

    // Checked in this order; the first failure is the only one reported, and
    // modelShader stays bound.
    if (demo.normalMapShader->compileStatus() != 1) {
        // Returns with all three programs still held in demo; none is deleted on failure.
        showMessageBox("Error compiling normalMapShader");
        return false;
    }
    if (demo.modelShader->compileStatus() != 1) {
        showMessageBox("Error compiling modelShader");
        return false;
    }
    if (demo.sineShader->compileStatus() != 1) {
        showMessageBox("Error compiling sineShader");
        return false;
    }

    // Reached only when all three compiled, and leaves no program current for whatever draws next.
    ShaderProgram::unbind();
    return true;
}
