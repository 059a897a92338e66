#include "render/shader_rebuild.h"

#include <GL/glew.h>

#include "app/demo_state.h"
#include "assets/shader_program.h"
#include "render/particle_effect.h"
#include "render/post_processor.h"
#include "render/scene_shaders.h"

namespace {

// A program that outlives start-up, with the function that gives it its fixed
// uniforms.
struct LiveProgram {
    ShaderProgram* program;
    void (*setFixedUniforms)(const ShaderProgram&);
};

// Every ShaderProgram the show keeps, in start-up order; the ones not built
// (yet, or because start-up stopped before them) are left out.
std::vector<LiveProgram> livePrograms() {
    const LiveProgram all[] = {
        {demo.postProcessor ? demo.postProcessor->filter : nullptr, setFilterUniforms},
        {demo.normalMapShader, setNormalMapUniforms},
        {demo.sineShader, setSineUniforms},
        {demo.modelShader, setModelUniforms},
        {demo.particleEffect ? demo.particleEffect->particleShader : nullptr, setParticleUniforms},
    };
    std::vector<LiveProgram> built;
    for (const LiveProgram& live : all)
        if (live.program) built.push_back(live);
    return built;
}

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool builtFrom(const ShaderProgram& program, const std::string& fileName) {
    return fileNameOf(program.vertexPath()) == fileName || fileNameOf(program.fragmentPath()) == fileName;
}

}  // namespace

std::vector<ReloadOutcome> rebuildProgramsUsing(const std::string& fileName) {
    std::vector<ReloadOutcome> outcomes;
    const std::vector<LiveProgram> programs = livePrograms();

    // The current program may be one about to be replaced: remember its owner,
    // whose handle changes, rather than the handle.
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    const ShaderProgram* currentOwner = nullptr;
    for (const LiveProgram& live : programs)
        if (current != 0 && live.program->program == GLuint(current)) currentOwner = live.program;

    for (const LiveProgram& live : programs) {
        if (!builtFrom(*live.program, fileName)) continue;
        ReloadOutcome outcome{fileName, false, std::string()};
        outcome.ok = live.program->rebuild(outcome.message);
        if (outcome.ok) {
            // The setters act on the current program.
            live.program->bind();
            live.setFixedUniforms(*live.program);
            outcome.message = "reloaded";
        }
        outcomes.push_back(outcome);
    }

    if (outcomes.empty()) return outcomes;
    if (currentOwner)
        currentOwner->bind();
    else
        glUseProgramObjectARB(GLhandleARB(current));
    return outcomes;
}
